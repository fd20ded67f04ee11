// Cross-check of the own MessagePack model with an independent implementation, python3-msgpack: what the
// model writes decodes to the same values (and map entries in the written order), and what python writes
// reads back into equal trees.
#include "MsgPack.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The peer script takes the action ("check" or "write") from its first argument and the file path
// from its second. A failed assertion or any Python error ends it with a non-zero exit code and a
// traceback on stderr, which runPython reports. The expected integers straddle each MessagePack
// width boundary, e.g. 127/128 (fixint to uint8), 65535/65536 (uint16 to uint32) and -32/-33
// (negative fixint to int8), so every integer encoding is read at least once.
const char* kScript = R"PY(
import msgpack, sys

def expected_tree():
    return {
        'nil': None, 't': True, 'f': False,
        'ints': [0, 127, 128, 255, 256, 65535, 65536, 4294967295, 4294967296, -1, -32, -33, -128, -129,
                 -32768, -32769, -2147483648, -2147483649, 2**63 - 1, -2**63],
        'single': -0.25, 'double': 0.1,
        'text': 'Prüfung ' * 40, 'fix': 'x' * 31,
        'bytes': bytes(range(256)) * 300,
        'list': list(range(20)),
        'menus': {0: ['a'], 3: [], 5: [[2, 4, True, True, 'Typ', ['A', 'B']]], 33: None},
    }

def check(path):
    data = open(path, 'rb').read()
    tree = msgpack.unpackb(data, raw=False, strict_map_key=False)
    want = expected_tree()
    assert tree == want, (tree, want)
    # Entries in the written order: integer keys by bucket, 33 (bucket 1) before 3 and 5.
    assert list(tree['menus'].keys()) == [0, 33, 3, 5], list(tree['menus'].keys())

def write(path):
    # Text keys only: the model reads maps with text or byte-string keys.
    tree = {
        'u64': [2**64 - 1, 2**63 + 5, 4294967296, 200, 70000],
        'neg': [-1, -100, -40000, -3000000000],
        'floats': [1.5, 0.1],
        'bin': b'\x00\x01\xff' * 100,
        'str': 'ü' * 200,
        'nested': {'a': [{'b': None}], b'raw': True},
        'long': list(range(70000)),
    }
    single = msgpack.packb(3.25, use_single_float=True)
    open(path, 'wb').write(msgpack.packb(tree, use_bin_type=True) + single)

{'check': check, 'write': write}[sys.argv[1]](sys.argv[2])
)PY";

// Runs the peer script with the given arguments. The script is written into the temporary
// directory only when it is not there yet, so a second call in the same directory reuses it. A
// timeout after 60 s, a crash or a non-zero exit adds a test failure carrying Python's stderr and
// returns false.
bool runPython(const QTemporaryDir& dir, const QStringList& args) {
    const QString script = dir.filePath(QStringLiteral("peer.py"));
    QFile f(script);
    // If the file exists, the short-circuit skips opening it, and the close below does nothing. A
    // failed open or write returns false without its own failure message, so the caller's EXPECT
    // or ASSERT reports it.
    if (!f.exists() && (!f.open(QIODevice::WriteOnly) || f.write(kScript) < 0))
        return false;
    f.close();
    QProcess p;
    p.start(QStringLiteral(MX9_PYTHON3), QStringList{script} + args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

IMsgPackObject text(const QString& s) {
    return TMsgPackObject::Create(s);
}

// Builds an array whose elements are each created from the 64-bit overload, whatever the size of
// the literal.
IMsgPackObject ints(std::initializer_list<std::int64_t> values) {
    auto a = TMsgPackObject::Create(mptArray);
    for (std::int64_t v : values)
        a->AsArray()->Add(TMsgPackObject::Create(v));
    return a;
}

IMsgPackObject arrayOf(std::initializer_list<IMsgPackObject> items) {
    auto a = TMsgPackObject::Create(mptArray);
    for (const IMsgPackObject& i : items)
        a->AsArray()->Add(i);
    return a;
}

} // namespace

TEST(MsgPackPython, PythonDecodesOurTreesToEqualValues) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto tree = TMsgPackObject::Create(mptMap);
    TMsgPackMap& m = *tree->AsMap();
    m.Put("nil", TMsgPackObject::Create());
    m.Put("t", TMsgPackObject::Create(true));
    m.Put("f", TMsgPackObject::Create(false));
    // The last two values are the full int64 range, encoded as int64 at both ends.
    m.Put("ints", ints({0,
                        127,
                        128,
                        255,
                        256,
                        65535,
                        65536,
                        4294967295LL,
                        4294967296LL,
                        -1,
                        -32,
                        -33,
                        -128,
                        -129,
                        -32768,
                        -32769,
                        -2147483648LL,
                        -2147483649LL,
                        std::numeric_limits<std::int64_t>::max(),
                        std::numeric_limits<std::int64_t>::min()}));
    // -0.25 is exact in single precision, so Python's comparison with its double -0.25 holds. 0.1
    // stays a double on both sides and compares exactly.
    m.Put("single", TMsgPackObject::Create(-0.25f));
    m.Put("double", TMsgPackObject::Create(0.1));
    // "Prüfung " is 9 UTF-8 bytes, because ü takes two. 40 copies give 360 bytes, more than a str8
    // holds. "fix" has 31 characters, the longest fixstr.
    m.Put("text", text(QStringLiteral("Prüfung ").repeated(40)));
    m.Put("fix", text(QString(31, u'x')));
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // 256 × 300 = 76800 bytes, beyond 65535, so the bin32 form is used.
    m.Put("bytes", TMsgPackObject::Create(all.repeated(300)));
    auto list = TMsgPackObject::Create(mptArray);
    for (int i = 0; i < 20; ++i)
        list->AsArray()->Add(TMsgPackObject::Create(i));
    m.Put("list", list);
    auto menus = TMsgPackObject::Create(mptMap);
    // The integer keys are inserted as 5, 0, 33, 3, while the script expects the written order 0,
    // 33, 3, 5. The check therefore pins the map's own ordering, not the insertion order. Python
    // must unpack with strict_map_key=False to accept these non-text keys.
    menus->AsMap()->PutEx(
        TMsgPackObject::Create(5),
        arrayOf({arrayOf({TMsgPackObject::Create(2), TMsgPackObject::Create(4), TMsgPackObject::Create(true),
                          TMsgPackObject::Create(true), text("Typ"), arrayOf({text("A"), text("B")})})}));
    menus->AsMap()->PutEx(TMsgPackObject::Create(0), arrayOf({text("a")}));
    menus->AsMap()->PutEx(TMsgPackObject::Create(33), TMsgPackObject::Create());
    menus->AsMap()->PutEx(TMsgPackObject::Create(3), TMsgPackObject::Create(mptArray));
    m.Put("menus", menus);

    const QString path = dir.filePath(QStringLiteral("ours.msgpack"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    tree->Write(out);
    // Closing flushes the file before Python opens it.
    out.close();
    EXPECT_TRUE(runPython(dir, {"check", path}));
}

TEST(MsgPackPython, PythonOutputReadsBackIntoEqualTrees) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("theirs.msgpack"));
    ASSERT_TRUE(runPython(dir, {"write", path}));
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Two consecutive parses of the same stream: first the packed map, then the single float the
    // script appended after it. atEnd confirms nothing follows.
    const IMsgPackObject tree = TMsgPackObject::Parse(in);
    const IMsgPackObject single = TMsgPackObject::Parse(in);
    EXPECT_TRUE(in.atEnd());

    auto want = TMsgPackObject::Create(mptMap);
    TMsgPackMap& m = *want->AsMap();
    // Unsigned 64-bit values above 2^63 - 1 wrap to negative numbers.
    m.Put("u64", ints({-1, std::numeric_limits<std::int64_t>::min() + 5, 4294967296LL, 200, 70000}));
    // -3000000000 lies below the int32 minimum, so it needs the LL literal and the int64 encoding.
    m.Put("neg", ints({-1, -100, -40000, -3000000000LL}));
    // Python packs floats as doubles unless use_single_float is set, so these come back as
    // doubles.
    m.Put("floats", arrayOf({TMsgPackObject::Create(1.5), TMsgPackObject::Create(0.1)}));
    m.Put("bin", TMsgPackObject::Create(QByteArray("\x00\x01\xff", 3).repeated(100)));
    m.Put("str", text(QString(200, u'ü')));
    auto inner = TMsgPackObject::Create(mptMap);
    inner->AsMap()->Put("b", TMsgPackObject::Create());
    auto nested = TMsgPackObject::Create(mptMap);
    nested->AsMap()->Put("a", arrayOf({inner}));
    // Python packs the b'raw' key as bin (use_bin_type), so the expected map needs PutEx with a
    // byte-array key. Put is used only for text keys here.
    nested->AsMap()->PutEx(TMsgPackObject::Create(QByteArray("raw")), TMsgPackObject::Create(true));
    m.Put("nested", nested);
    auto longList = TMsgPackObject::Create(mptArray);
    // 70000 elements exceed 65535, so Python writes an array32 header.
    for (int i = 0; i < 70000; ++i)
        longList->AsArray()->Add(TMsgPackObject::Create(i));
    m.Put("long", longList);

    EXPECT_TRUE(tree->Equals(want));
    // Beyond Equals, these checks pin the exact integer, the node types and the float width, which
    // a looser equality could let through.
    EXPECT_EQ(tree->AsMap()->Get("u64")->AsArray()->Get(0)->AsInteger(), -1);
    EXPECT_EQ(tree->AsMap()->Get("floats")->AsArray()->Get(0)->GetObjectType(), mptDouble);
    EXPECT_EQ(tree->AsMap()->Get("bin")->GetObjectType(), mptBytes);
    EXPECT_EQ(single->GetObjectType(), mptFloat);
    EXPECT_EQ(single->AsFloat(), 3.25f);
}
