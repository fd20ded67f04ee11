// The option file and the configuration file: byte-exact writes, tolerant reads, and python3-msgpack as an
// independent reader and writer.
#include "support/Hex.h"
#include "support/LogCapture.h"
#include "support/ParamFixture.h"

#include <gtest/gtest.h>
#include <msgpack.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

using dvxtest::fromHex;
using dvxtest::hex;
using dvxtest::keyOf;
using dvxtest::makeSet;
using Bytes = std::vector<uint8_t>;
using Keys = std::vector<unsigned int>;

namespace {

// Runs python3 with python3-msgpack on code that reads sys.argv[1] and prints one line.
std::string python(const std::string& code, const std::string& argument) {
    // The Python snippet is placed inside double quotes on a shell command line, so snippets use
    // only single quotes; the embedded newline separates the import from the snippet, and the
    // argument (hex text or a comma list) needs no quoting.
    const std::string command = "/usr/bin/python3 -c \"import msgpack,sys\n" + code + "\" " + argument;
    FILE* pipe = popen(command.c_str(), "r");
    // A failed popen returns a text that no expected value matches, so the calling assertion fails
    // rather than the test crashing.
    if (pipe == nullptr)
        return "popen failed";
    std::string out;
    char buffer[4096];
    // Reads until fread returns 0, so output longer than the buffer is collected in pieces.
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    pclose(pipe);
    // Strips the newline that print adds, so results compare against plain one-line strings.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// strict_map_key=False lets python3-msgpack accept the integer keys that configuration maps use;
// by default unpackb allows only str or bytes map keys.
std::string pythonDecoded(const Bytes& bytes) {
    return python("print(repr(msgpack.unpackb(bytes.fromhex(sys.argv[1]), strict_map_key=False)))",
                  hex(bytes));
}

// A set with one software option holding an entry of every type, and a second option sharing no entry.
std::unique_ptr<ConfigurationSet> typedSet() {
    // Device 100, version 3, hardware option Base, translations 1, 5 and 9; the second option's
    // allowed-script refers to Base, and the string entry allows up to 300 characters, which is
    // enough for the 256- and 260-character cases.
    return makeSet(100, 3, {{"Base"}},
                   {{"Values",
                     "result = true",
                     {{"flag", new ConfigurationBool(false)},
                      {"i32", new ConfigurationInt32(0, -100, 100)},
                      {"u32", new ConfigurationUint32(0, 0, 255)},
                      {"f32", new ConfigurationFloat(0.0f, -10.0f, 10.0f)},
                      {"stamp", new ConfigurationTimestamp(0)},
                      {"choice", new ConfigurationEnum("menu", 1, 0)},
                      {"text", new ConfigurationString("", 0, 300)}}},
                    {"Other", "result = c:hw('Base')"}},
                   {{1, "de"}, {5, "en"}, {9, "fr"}});
}

// Uses static_cast, so the caller must name the entry's real type; a name that is not in the set
// dereferences whatever getConfigurationEntry returns.
template <typename T> T& entryOf(ConfigurationSet& set, const char* name) {
    return *static_cast<T*>(set.getConfigurationEntry(keyOf(name)));
}

// Gives a key in its 5-byte uint32 form, prefix 0xce and then big-endian bytes, which is how the
// tests expect every key to be written.
std::string keyHex(const std::string& name) {
    const uint32_t key = keyOf(name);
    return "ce" + hex({uint8_t(key >> 24), uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)});
}

} // namespace

// The expected bytes are a 2-element root with nil first, then 6 elements: three empty key lists
// (hardware, software, translations), nil CPU, device 100 and version 3.
TEST(OptionFile, EmptySetBytes) {
    auto set = makeSet(100, 3, {}, {});
    EXPECT_EQ(hex(dvxtest::saveOption(*set)), "92c096909090c06403");
}

TEST(OptionFile, WrittenBytesAndPythonDecoding) {
    auto set = typedSet();
    // Loads translation 5 and the 12-character CPU text 123456789abc, read as hexadecimal
    // 0x123456789ABC; lowercase digits are accepted.
    set->loadOption(fromHex("92c096 90 90 9105 ac313233343536373839616263 6403"));
    EXPECT_EQ(set->getCpuNumber(), 0x0000123456789ABCu);
    ASSERT_TRUE(set->setHardwareOptionsEnabled({keyOf("Base")}).empty());
    ASSERT_TRUE(set->setSoftwareOptionsEnabled({keyOf("Values"), keyOf("Other")}).empty());
    const Bytes bytes = dvxtest::saveOption(*set);

    // The writer emits key lists in ascending order, so the expectation sorts the two software
    // keys and does not rely on the order they were enabled in.
    Keys software{keyOf("Values"), keyOf("Other")};
    std::sort(software.begin(), software.end());
    // Same encoding as keyHex, but for a number instead of an option name.
    auto u32 = [](uint32_t key) {
        return "ce" + hex({uint8_t(key >> 24), uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)});
    };
    // The CPU number is written back as 16 uppercase digits, zero-padded, in a 16-byte str (0xb0),
    // not in the form it was read in.
    EXPECT_EQ(hex(bytes),
              "92c09691" + keyHex("Base") + "92" + u32(software[0]) + u32(software[1]) + "9105b0" +
                  hex(Bytes{'0', '0', '0', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C'}) +
                  "6403");
    // python3-msgpack, an independent decoder, reads the root as [None, [hardware, software,
    // translations, cpu text, device, version]].
    EXPECT_EQ(pythonDecoded(bytes), "[None, [[" + std::to_string(keyOf("Base")) + "], [" +
                                        std::to_string(software[0]) + ", " + std::to_string(software[1]) +
                                        "], [5], '0000123456789ABC', 100, 3]]");
}

// Sixteen keys are one more than a fixarray can hold, and device 300 and version 70000 do not fit
// a positive fixint, so the writer must switch to the longer MessagePack headers.
TEST(OptionFile, LongKeyListsUseTheLongerHeaders) {
    std::vector<dvxtest::OptionSpec> options;
    for (int i = 0; i < 16; ++i)
        options.push_back({"option" + std::to_string(i)});
    auto set = makeSet(300, 70000, options, {});
    Keys all = set->getHardwareOptionKeysAll();
    ASSERT_TRUE(set->setHardwareOptionsEnabled(all).empty());
    const Bytes bytes = dvxtest::saveOption(*set);
    // Bytes 3 to 5 follow 92 c0 96: array16 (0xdc) with a count of 16 for the hardware key list.
    EXPECT_EQ(hex(Bytes(bytes.begin() + 3, bytes.begin() + 6)), "dc0010");
    // The last 9 bytes are nil CPU, 300 as uint16 (cd 012c) and 70000 as uint32 (ce 00011170).
    EXPECT_EQ(hex(Bytes(bytes.end() - 9, bytes.end())), "c0cd012cce00011170");
    // Python confirms that the 16 keys came out in ascending order and that none were lost.
    EXPECT_EQ(python("d = msgpack.unpackb(bytes.fromhex(sys.argv[1])); print(d[1][0] == sorted(d[1][0]), "
                     "len(d[1][0]))",
                     hex(bytes)),
              "True 16");
}

// Each case is valid to the reader but unusual: a map in the otherwise unused first slot, CPU
// texts of 1 and 16 digits, and translation ids that the set does not hold.
TEST(OptionFile, ReadingAcceptsWhatThePartLeavesOpen) {
    struct Case {
        const char* name;
        std::string bytes;
        uint64_t cpu;
    } cases[] = {
        {"first element a map", "9281a17801 96909090c06403", 0},
        {"cpu text of one digit", "92c0 969090 90a131 6403", 1},
        {"cpu text of 16 digits", "92c0 969090 90b0 46464646464646464646464646464646 6403",
         0xFFFFFFFFFFFFFFFFu},
        {"translation id without language", "92c0 969090 9263ce00010000 c06403", 0},
    };
    for (const Case& c : cases) {
        auto set = typedSet();
        // Every case must load without throwing; the CPU number is then compared, and it is 0
        // where the file gives nil.
        EXPECT_NO_THROW(set->loadOption(fromHex(c.bytes))) << c.name;
        EXPECT_EQ(set->getCpuNumber(), c.cpu) << c.name;
    }
    auto set = typedSet();
    // The CPU number arrives as a bin (0xc4) holding the two characters 'A' and 'B', and is read
    // as hexadecimal 0xAB.
    set->loadOption(fromHex("92c0 969090 91 05 c4024142 6403"));
    EXPECT_EQ(set->getCpuNumber(), 0xABu);
    EXPECT_EQ(set->getTranslationIdsEnabled(), std::vector<uint32_t>{5});
}

TEST(OptionFile, OtherVersionWarnsAndLoads) {
    auto set = typedSet();
    dvxtest::LogCapture log;
    // The last byte gives version 4 while the set is version 3; the load only warns, and the
    // hardware key and translation 1 still take effect.
    set->loadOption(fromHex("92c0 96 91" + keyHex("Base") + "909101c0 6404"));
    EXPECT_TRUE(log.contains("[ WARNING ] optionfile is for an other version!\n"));
    EXPECT_EQ(set->getHardwareOptionKeysEnabled(), Keys{keyOf("Base")});
    EXPECT_EQ(set->getTranslationIdsEnabled(), std::vector<uint32_t>{1});
}

// Every malformed file must raise and leave the set exactly as it was before the load, checked by
// comparing the saved option bytes.
TEST(OptionFile, MalformedFilesRaiseAndChangeNothing) {
    const std::string unpack = "unpack error", type = "type error";
    struct Case {
        const char* name;
        std::string bytes;
        // Either the runtime_error message itself, or the unpack/type labels standing for the two
        // msgpack exception kinds.
        std::string error;   // runtime error text, or the kind of MessagePack error
        const char* logLine; // expected ERROR line, or null
    } cases[] = {
        {"root not an array", "81a17801", "Unable to parse option file",
         "[ ERROR ] root element of option file has to be an array with 2 elements!"},
        {"root of three", "93c0c0c0", "Unable to parse option file",
         "[ ERROR ] root element of option file has to be an array with 2 elements!"},
        {"second of five", "92c0959090909064", "Unable to parse option file",
         "[ ERROR ] second element in array of option file has to be an array with 6 elements!"},
        {"second not an array", "92c0c0", "Unable to parse option file",
         "[ ERROR ] second element in array of option file has to be an array with 6 elements!"},
        {"other device type", "92c096909090c06503", "optionfile is for an other device type!", nullptr},
        {"empty cpu text", "92c0969090 90a0 6403", "Unable to parse option file", nullptr},
        {"cpu text of 17 digits", "92c0969090 90b13131313131313131313131313131313131 6403",
         "Unable to parse option file", nullptr},
        {"cpu text not hexadecimal", "92c0969090 90a431324734 6403", "Unable to parse option file", nullptr},
        {"key list [1, 'x']", "92c096 9201a178 9090c06403", type, nullptr},
        {"negative key", "92c096 91ff 9090c06403", type, nullptr},
        {"key beyond 32 bits", "92c096 91cf0000000100000000 9090c06403", type, nullptr},
        {"key list not an array", "92c096 01 9090c06403", type, nullptr},
        {"cpu number an integer", "92c096909090 05 6403", type, nullptr},
        {"device type text", "92c096909090c0 a164 03", type, nullptr},
        {"cut short", "92c096909090c064", unpack, nullptr},
        {"nothing", "", unpack, nullptr},
        {"reserved byte", "c1", unpack, nullptr},
        {"array longer than the input", "dd7fffffff", unpack, nullptr},
    };
    for (const Case& c : cases) {
        auto set = typedSet();
        // Gives the set a state that differs from the defaults, so that a partial load before the
        // throw would change the saved bytes.
        ASSERT_TRUE(set->setSoftwareOptionsEnabled({keyOf("Values")}).empty());
        set->getTranslation(9)->setEnabled(true);
        const Bytes before = dvxtest::saveOption(*set);
        dvxtest::LogCapture log;
        std::string error = "none";
        // msgpack's unpack_error derives from std::runtime_error, so its handler must come before
        // the runtime_error one, or unpack failures would be reported by their message.
        try {
            set->loadOption(fromHex(c.bytes));
        } catch (const msgpack::unpack_error&) {
            error = unpack;
        } catch (const msgpack::type_error&) {
            error = type;
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        // "none" stays if nothing was thrown, which fails every case, since each one expects an
        // error.
        EXPECT_EQ(error, c.error) << c.name;
        if (c.logLine != nullptr) {
            EXPECT_TRUE(log.contains(std::string(c.logLine) + "\n")) << c.name << "\n" << log.text();
        }
        // Bytes that are equal to those saved before show that no part of the file was applied
        // before the failure was found.
        EXPECT_EQ(dvxtest::saveOption(*set), before) << c.name;
    }
}

// A single changed entry is written as a one-pair map; int32, uint32, float and timestamp keep
// fixed-width forms (d2, ce, ca, cf), while enum and string use the shortest form: 5 as fixint,
// 300 as uint16, 70000 as uint32, and 2, 32 and 256 characters as fixstr, str8 and str16.
TEST(ConfigFile, ValueBytesByType) {
    struct Case {
        const char* name;
        std::function<void(ConfigurationSet&)> change;
        std::string value;
    } cases[] = {
        {"flag", [](ConfigurationSet& s) { entryOf<ConfigurationBool>(s, "flag").setValue(true); }, "c3"},
        {"i32", [](ConfigurationSet& s) { entryOf<ConfigurationInt32>(s, "i32").setValue(-1); },
         "d2ffffffff"},
        {"i32", [](ConfigurationSet& s) { entryOf<ConfigurationInt32>(s, "i32").setValue(5); }, "d200000005"},
        {"u32", [](ConfigurationSet& s) { entryOf<ConfigurationUint32>(s, "u32").setValue(7); },
         "ce00000007"},
        {"f32", [](ConfigurationSet& s) { entryOf<ConfigurationFloat>(s, "f32").setValue(-2.5f); },
         "cac0200000"},
        {"stamp",
         [](ConfigurationSet& s) { entryOf<ConfigurationTimestamp>(s, "stamp").setValue(1765500000123u); },
         "cf0000019b1000177b"},
        {"choice", [](ConfigurationSet& s) { entryOf<ConfigurationEnum>(s, "choice").setValue(5); }, "05"},
        {"choice", [](ConfigurationSet& s) { entryOf<ConfigurationEnum>(s, "choice").setValue(300); },
         "cd012c"},
        {"choice", [](ConfigurationSet& s) { entryOf<ConfigurationEnum>(s, "choice").setValue(70000); },
         "ce00011170"},
        {"text", [](ConfigurationSet& s) { entryOf<ConfigurationString>(s, "text").setValue("ab"); },
         "a26162"},
        {"text",
         [](ConfigurationSet& s) { entryOf<ConfigurationString>(s, "text").setValue(std::string(32, 'x')); },
         "d920" + hex(Bytes(32, 'x'))},
        {"text",
         [](ConfigurationSet& s) { entryOf<ConfigurationString>(s, "text").setValue(std::string(256, 'x')); },
         "da0100" + hex(Bytes(256, 'x'))},
    };
    for (const Case& c : cases) {
        auto set = typedSet();
        ASSERT_TRUE(set->setSoftwareOptionsEnabled({keyOf("Values")}).empty());
        // All values are still at their defaults, so nothing is written and the map is empty
        // (0x80); only values that differ from their default are written.
        EXPECT_EQ(hex(dvxtest::saveConfig(*set)), "80");
        c.change(*set);
        // The case name is also the entry name, so it gives the key for the expected pair.
        EXPECT_EQ(hex(dvxtest::saveConfig(*set)), "81" + keyHex(c.name) + c.value) << c.name;
    }
}

// Six values are changed in a key order that is not sorted; Python's dict repr keeps the file's
// pair order, so matching a sorted text proves that the writer sorts by key.
TEST(ConfigFile, OnlyEnabledOptionsChangedValuesInKeyOrderAndPythonDecoding) {
    auto set = typedSet();
    ASSERT_TRUE(set->setSoftwareOptionsEnabled({keyOf("Values")}).empty());
    entryOf<ConfigurationUint32>(*set, "u32").setValue(7);
    // UTF-8 bytes for "hé", which Python must decode as a str.
    entryOf<ConfigurationString>(*set, "text").setValue("h\xC3\xA9");
    entryOf<ConfigurationFloat>(*set, "f32").setValue(2.5f);
    entryOf<ConfigurationTimestamp>(*set, "stamp").setValue(1765500000123u);
    entryOf<ConfigurationBool>(*set, "flag").setValue(true);
    entryOf<ConfigurationInt32>(*set, "i32").setValue(-1);
    const Bytes bytes = dvxtest::saveConfig(*set);
    // The choice entry is left at its default and so does not appear among the expected pairs.
    std::vector<std::pair<uint32_t, std::string>> expected = {
        {keyOf("u32"), "7"},     {keyOf("text"), "'hé'"},
        {keyOf("f32"), "2.5"},   {keyOf("stamp"), "1765500000123"},
        {keyOf("flag"), "True"}, {keyOf("i32"), "-1"}};
    std::sort(expected.begin(), expected.end());
    std::string text = "{";
    for (const auto& [key, value] : expected)
        text += (text.size() > 1 ? ", " : "") + std::to_string(key) + ": " + value;
    EXPECT_EQ(pythonDecoded(bytes), text + "}");

    // The same values with the option disabled are not written.
    set->getSoftwareOption(keyOf("Values"))->setEnabled(false);
    // The entry values are unchanged but the option is disabled, so the map is empty.
    EXPECT_EQ(hex(dvxtest::saveConfig(*set)), "80");
}

// Covers every type at values that need the longer forms: negative int32, an enum above 2^31, and
// a 260-character string.
TEST(ConfigFile, RoundTripAndPythonWrittenFile) {
    auto source = typedSet();
    ASSERT_TRUE(source->setSoftwareOptionsEnabled({keyOf("Values")}).empty());
    entryOf<ConfigurationBool>(*source, "flag").setValue(true);
    entryOf<ConfigurationInt32>(*source, "i32").setValue(-77);
    entryOf<ConfigurationUint32>(*source, "u32").setValue(200);
    entryOf<ConfigurationFloat>(*source, "f32").setValue(-9.75f);
    entryOf<ConfigurationTimestamp>(*source, "stamp").setValue(1765500000123u);
    entryOf<ConfigurationEnum>(*source, "choice").setValue(4000000000u);
    entryOf<ConfigurationString>(*source, "text").setValue(std::string(260, 'q'));
    const Bytes bytes = dvxtest::saveConfig(*source);

    auto copy = typedSet();
    ASSERT_TRUE(copy->setSoftwareOptionsEnabled({keyOf("Values")}).empty());
    dvxtest::LogCapture log;
    copy->loadConfig(bytes);
    // Loading the written file into a fresh set and writing it again must give identical bytes and
    // no log lines.
    EXPECT_EQ(dvxtest::saveConfig(*copy), bytes);
    EXPECT_EQ(log.text(), "");

    // python3-msgpack writes the shortest forms and doubles; the reader takes them all.
    const std::string written =
        python("k = [int(x) for x in sys.argv[1].split(',')]\n"
               "print(msgpack.packb({k[0]: True, k[1]: -77, k[2]: 200, k[3]: -9.75, k[4]: 1765500000123, "
               "k[5]: 4000000000, k[6]: 'q' * 260}).hex())",
               std::to_string(keyOf("flag")) + "," + std::to_string(keyOf("i32")) + "," +
                   std::to_string(keyOf("u32")) + "," + std::to_string(keyOf("f32")) + "," +
                   std::to_string(keyOf("stamp")) + "," + std::to_string(keyOf("choice")) + "," +
                   std::to_string(keyOf("text")));
    auto fromPython = typedSet();
    ASSERT_TRUE(fromPython->setSoftwareOptionsEnabled({keyOf("Values")}).empty());
    fromPython->loadConfig(fromHex(written));
    EXPECT_EQ(dvxtest::saveConfig(*fromPython), bytes);
    EXPECT_EQ(log.text(), "");
}

// Each case loads a two-pair map; exactly one log line (or none) is allowed, and the later u32
// value of 11 (0x0b) must be applied, so one bad pair does not stop the rest.
TEST(ConfigFile, FaultyPairsAreLoggedAndSkipped) {
    // Each file holds the pair under test first, then a good pair for "u32" that must still be applied.
    struct Case {
        const char* name;
        std::string pair;
        // Compared from the level tag on, so anything printed before it is ignored.
        std::string line; // expected log line from the level on, empty for none
    } cases[] = {
        {"text for int32", keyHex("i32") + "a178", "[ WARNING ] unable to load config entry for 'i32'"},
        {"int32 above range", keyHex("i32") + "ce80000000",
         "[ WARNING ] unable to load config entry for 'i32'"},
        {"int32 below range", keyHex("i32") + "d3ffffffff7fffffff",
         "[ WARNING ] unable to load config entry for 'i32'"},
        {"negative enum", keyHex("choice") + "ff", "[ WARNING ] unable to load config entry for 'choice'"},
        {"enum beyond 32 bits", keyHex("choice") + "cf0000000100000000",
         "[ WARNING ] unable to load config entry for 'choice'"},
        {"integer for bool", keyHex("flag") + "01", "[ WARNING ] unable to load config entry for 'flag'"},
        {"text for float", keyHex("f32") + "a131", "[ WARNING ] unable to load config entry for 'f32'"},
        {"text for timestamp", keyHex("stamp") + "a131",
         "[ WARNING ] unable to load config entry for 'stamp'"},
        {"float for timestamp", keyHex("stamp") + "cb3ff0000000000000",
         "[ WARNING ] unable to load config entry for 'stamp'"},
        {"integer for text", keyHex("text") + "05", "[ WARNING ] unable to load config entry for 'text'"},
        {"map for text", keyHex("text") + "80", "[ WARNING ] unable to load config entry for 'text'"},
        {"negative key", "ffc3", "[ WARNING ] key in configuration file has to be a positive integer!"},
        {"text key", "a178c3", "[ WARNING ] key in configuration file has to be a positive integer!"},
        {"nil key", "c0c3", "[ WARNING ] key in configuration file has to be a positive integer!"},
        {"unknown key", "cd3039c3", "[ WARNING ] unable to find key '12345' in parametrization!"},
        {"value beyond the entry's limit", keyHex("u32") + "cd012c", ""},
        {"key beyond 32 bits", "cf00000001" + keyHex("i32").substr(2) + "d200000009", ""},
    };
    for (const Case& c : cases) {
        auto set = typedSet();
        ASSERT_TRUE(set->setSoftwareOptionsEnabled({keyOf("Values")}).empty());
        dvxtest::LogCapture log;
        set->loadConfig(fromHex("82" + c.pair + keyHex("u32") + "0b"));
        const auto lines = dvxtest::lines(log.text());
        if (c.line.empty()) {
            EXPECT_TRUE(lines.empty()) << c.name << "\n" << log.text();
        } else {
            ASSERT_EQ(lines.size(), 1u) << c.name << "\n" << log.text();
            // find("] [ ") + 2 starts at the '[' of the level tag, dropping any prefix written
            // before it.
            EXPECT_EQ(lines[0].substr(lines[0].find("] [ ") + 2), c.line) << c.name;
        }
        EXPECT_EQ(entryOf<ConfigurationUint32>(*set, "u32").getValue(), 11u) << c.name;
    }
}

// Integer 2 goes into a float, -1 into a timestamp, a bin into a string, and int8 -10 into an
// int32.
TEST(ConfigFile, AcceptedConversions) {
    auto set = typedSet();
    ASSERT_TRUE(set->setSoftwareOptionsEnabled({keyOf("Values")}).empty());
    set->loadConfig(fromHex("84" + keyHex("f32") + "02" + keyHex("stamp") + "ff" + keyHex("text") +
                            "c4026869" + keyHex("i32") + "d0f6"));
    EXPECT_EQ(entryOf<ConfigurationFloat>(*set, "f32").getValue(), 2.0f);
    // -1 read into the timestamp becomes the all-ones 64-bit pattern.
    EXPECT_EQ(entryOf<ConfigurationTimestamp>(*set, "stamp").getValue(), 0xFFFFFFFFFFFFFFFFu);
    // A negative timestamp is written as its unsigned pattern and read back as such.
    const Bytes written = dvxtest::saveConfig(*set);
    set->loadConfig(fromHex("81" + keyHex("stamp") + "cf8000000000000000"));
    EXPECT_EQ(entryOf<ConfigurationTimestamp>(*set, "stamp").getValue(), 0x8000000000000000u);
    set->loadConfig(written);
    EXPECT_EQ(entryOf<ConfigurationTimestamp>(*set, "stamp").getValue(), 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(entryOf<ConfigurationString>(*set, "text").getValue(), "hi");
    EXPECT_EQ(entryOf<ConfigurationInt32>(*set, "i32").getValue(), -10);
}

// A well-formed root of the wrong kind is logged and ignored, while bytes that cannot be decoded
// (a reserved byte, empty input, or a map missing its value) throw unpack_error.
TEST(ConfigFile, RootThatIsNoMapChangesNothingAndUndecodableBytesRaise) {
    auto set = typedSet();
    dvxtest::LogCapture log;
    set->loadConfig(fromHex("92" + keyHex("u32") + "05"));
    EXPECT_TRUE(log.contains("[ ERROR ] root element of configuration file has to be a map!\n"));
    // u32 stays at its default 0, so none of the array's contents were applied.
    EXPECT_EQ(entryOf<ConfigurationUint32>(*set, "u32").getValue(), 0u);
    EXPECT_THROW(set->loadConfig(fromHex("c1")), msgpack::unpack_error);
    EXPECT_THROW(set->loadConfig(fromHex("")), msgpack::unpack_error);
    EXPECT_THROW(set->loadConfig(fromHex("81" + keyHex("u32"))), msgpack::unpack_error);
}

// Two options holding an entry of the same name: reading, looking up and writing all use the enabled one's.
TEST(ConfigFile, SharedKeyUsesTheEnabledOptionsEntry) {
    // Both options are allowed; the test decides which one is enabled.
    auto set = makeSet(1, 1, {},
                       {{"P", "result = true", {{"shared", new ConfigurationUint32(0, 0, 100)}}},
                        {"Q", "result = true", {{"shared", new ConfigurationUint32(0, 0, 100)}}}});
    // Enables the holder with the larger key, so the result cannot come from simply taking the
    // first holder in ascending key order.
    const char* enabled = keyOf("P") > keyOf("Q") ? "P" : "Q";
    ASSERT_TRUE(set->setSoftwareOptionsEnabled({keyOf(enabled)}).empty());
    set->loadConfig(fromHex("81" + keyHex("shared") + "2a"));
    EXPECT_EQ(set->getConfigurationEntry(keyOf("shared")),
              set->getSoftwareOption(keyOf(enabled))->getConfigurationEntry(keyOf("shared")));
    // Even 42 is written in the 5-byte uint32 form, as with every uint32 entry.
    EXPECT_EQ(hex(dvxtest::saveConfig(*set)), "81" + keyHex("shared") + "ce0000002a");
    // With no enabled holder, the entry of a disabled option is still found.
    set->getSoftwareOption(keyOf(enabled))->setEnabled(false);
    // Only non-null is checked, because which disabled holder is returned is not fixed here.
    EXPECT_NE(set->getConfigurationEntry(keyOf("shared")), nullptr);
}
