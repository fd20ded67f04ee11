// A Lua 5.2 interpreter for scripts from parametrisation files: text chunks only, a memory cap and an
// instruction budget, and at most the base library (without file access, bytecode or finalizers), table,
// string, math, bit32 and the time functions of os (time, date, clock, difftime). Every run also ends within
// a wall-clock limit, whatever library functions the script calls.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

extern "C" {
#include <lua.h>
}

class LuaSandbox {
public:
    static constexpr std::size_t memoryLimit = 16u << 20;
    // Virtual-machine instructions per run; a few hundred milliseconds at most.
    static constexpr long instructionBudget = 10'000'000;
    // Wall-clock time per run. Work done inside library functions does not count against the instruction
    // budget; the clock is read in the count hook and before every call of a string function, and each such
    // call is bounded by the sizes of its inputs.
    static constexpr std::chrono::milliseconds timeLimit{5000};

    // Without libraries the interpreter has no globals at all. Throws std::bad_alloc when no interpreter can
    // be made.
    explicit LuaSandbox(bool withLibraries);
    ~LuaSandbox();
    LuaSandbox(const LuaSandbox&) = delete;
    LuaSandbox& operator=(const LuaSandbox&) = delete;

    lua_State* state() const { return state_; }

    // Loads the text as a chunk named by the text itself and calls it without arguments. On failure the
    // result is false and error holds the Lua error value as text (empty when it has none). The time limit
    // counts from the start of the run.
    bool run(const std::string& script, std::string& error);

private:
    // Shared with the allocator and the count hook through the allocator's user data.
    struct Limits {
        std::size_t used = 0;
        std::size_t limit = memoryLimit;
        long budget = instructionBudget;
        std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
        // Set once the budget or the time is spent: from then on the script only unwinds.
        bool exceeded = false;
    };
    static void* allocate(void* ud, void* ptr, std::size_t oldSize, std::size_t newSize);
    static void countInstructions(lua_State* state, lua_Debug* debug);
    // Raises the time-limit error when the run is past its deadline.
    static int checkTime(lua_State* state);
    // Raises the error of a spent run in the running thread and makes its every further instruction fail.
    [[noreturn]] static void raiseExceeded(lua_State* state, bool late, int level);
    // xpcall whose message handler is skipped once the run is spent (see the source).
    static int guardedXpcall(lua_State* state);
    static int guardedHandler(lua_State* state);
    static Limits& limitsOf(lua_State* state);
    void openLibraries();

    Limits limits_;
    lua_State* state_ = nullptr;
};
