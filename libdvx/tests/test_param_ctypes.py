#!/usr/bin/python3
"""A foreign caller drives the param, config and measuring-description families through ctypes over the fixture
parametrisation files; option and configuration files are cross-checked with python3-msgpack.

Arguments: path of libDVX.so (the export list and header paths that follow are not used here)."""
import ctypes
import os
import sys
import zlib

import msgpack

HERE = os.path.dirname(os.path.abspath(__file__))
FILES = os.path.join(HERE, "..", "..", "tests", "param_files")
PARAMS = os.path.join(FILES, "params.msgpack").encode()
HARDWARE, SOFTWARE = 1, 2
P = ctypes.POINTER


def key(name):
    return zlib.crc32(name.encode())


class Data(ctypes.Structure):
    _fields_ = [("data", P(ctypes.c_uint8)), ("length", ctypes.c_size_t), ("handle", ctypes.c_void_p)]


class Option(ctypes.Structure):
    _fields_ = [("key", ctypes.c_uint32), ("name", ctypes.c_char_p), ("_type", ctypes.c_int)]


class Translation(ctypes.Structure):
    _fields_ = [("id", ctypes.c_uint32), ("code", ctypes.c_char_p)]


class ParamHandle(ctypes.Structure):
    _fields_ = [("device", ctypes.c_uint32), ("version", ctypes.c_uint32),
                ("nHardwareOptions", ctypes.c_size_t), ("hardwareOptions", P(Option)),
                ("nSoftwareOptions", ctypes.c_size_t), ("softwareOptions", P(Option)),
                ("nTranslations", ctypes.c_size_t), ("translations", P(Translation)),
                ("configurationSet", ctypes.c_void_p)]


class KeyList(ctypes.Structure):
    _fields_ = [("keys", P(ctypes.c_uint32)), ("count", ctypes.c_size_t), ("handle", ctypes.c_void_p)]


class ConfigItem(ctypes.Structure):
    _fields_ = [("key", ctypes.c_uint32), ("_type", ctypes.c_int)]


class ConfigHandle(ctypes.Structure):
    _fields_ = [("device", ctypes.c_uint32), ("version", ctypes.c_uint32), ("nconfigs", ctypes.c_size_t),
                ("configs", P(ConfigItem)), ("configurationSet", ctypes.c_void_p)]


HEAD = [("name", ctypes.c_char_p), ("key", ctypes.c_uint32), ("version", ctypes.c_uint32),
        ("option", ctypes.c_uint32)]
TAGS = [("ntags", ctypes.c_size_t), ("tags", P(ctypes.c_char_p))]


def ranged(value_type):
    return HEAD + [("unit", ctypes.c_char_p)] + TAGS + [(f, value_type) for f in ("defaultValue", "min", "max",
                                                                                   "value")]


class ConfigBool(ctypes.Structure):
    _fields_ = HEAD + TAGS + [("defaultValue", ctypes.c_uint8), ("value", ctypes.c_uint8)]


class ConfigInt32(ctypes.Structure):
    _fields_ = ranged(ctypes.c_int32)


class ConfigUint32(ctypes.Structure):
    _fields_ = ranged(ctypes.c_uint32)


class ConfigFloat(ctypes.Structure):
    _fields_ = ranged(ctypes.c_float)


class ConfigTimestamp(ctypes.Structure):
    _fields_ = HEAD + TAGS + [("defaultValue", ctypes.c_uint64), ("value", ctypes.c_uint64)]


class ConfigString(ctypes.Structure):
    _fields_ = HEAD + TAGS + [("defaultValue", ctypes.c_char_p), ("min", ctypes.c_uint32), ("max", ctypes.c_uint32),
                              ("value", ctypes.c_char_p)]


class ConfigEnum(ctypes.Structure):
    _fields_ = HEAD + TAGS + [("defaultValue", ctypes.c_uint32), ("value", ctypes.c_uint32),
                              ("enumName", ctypes.c_char_p), ("enumVersion", ctypes.c_uint32)]


class Channel(ctypes.Structure):
    _fields_ = [("id", ctypes.c_uint32), ("name", ctypes.c_char_p), ("device", ctypes.c_uint32),
                ("type", ctypes.c_uint32), ("range_min", ctypes.c_float), ("range_max", ctypes.c_float)]


class MeasuringType(ctypes.Structure):
    _fields_ = [("id", ctypes.c_uint32), ("name", ctypes.c_char_p)]


class MeasurDes(ctypes.Structure):
    _fields_ = [("nchannels", ctypes.c_size_t), ("channels", P(Channel)), ("ntypes", ctypes.c_size_t),
                ("types", P(MeasuringType))]


VALUES = {"bool": (ConfigBool, ctypes.c_bool), "int32": (ConfigInt32, ctypes.c_int32),
          "uint32": (ConfigUint32, ctypes.c_uint32), "float": (ConfigFloat, ctypes.c_float),
          "timestamp": (ConfigTimestamp, ctypes.c_uint64), "string": (ConfigString, ctypes.c_char_p),
          "enum": (ConfigEnum, ctypes.c_uint32)}


def load(path):
    lib = ctypes.CDLL(path)
    signatures = {
        "dvx_log_level": (None, [ctypes.c_char_p]),
        "dvx_data_create": (P(Data), [ctypes.c_char_p, ctypes.c_size_t]),
        "dvx_data_close": (None, [P(Data)]),
        "dvx_param_open": (P(ParamHandle), [ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32]),
        "dvx_param_close": (None, [P(ParamHandle)]),
        "dvx_param_load": (ctypes.c_bool, [P(ParamHandle), P(Data)]),
        "dvx_param_save": (P(Data), [P(ParamHandle)]),
        "dvx_param_enabled": (ctypes.c_bool, [P(ParamHandle), ctypes.c_int, ctypes.c_uint32, ctypes.c_bool]),
        "dvx_param_keys_all": (P(KeyList), [P(ParamHandle), ctypes.c_int]),
        "dvx_param_keys_allowed": (P(KeyList), [P(ParamHandle), ctypes.c_int]),
        "dvx_param_keys_enabled": (P(KeyList), [P(ParamHandle), ctypes.c_int]),
        "dvx_param_keys_close": (None, [P(KeyList)]),
        "dvx_param_translations_enabled": (ctypes.c_bool, [P(ParamHandle), ctypes.c_uint32, ctypes.c_bool]),
        "dvx_param_translations_ids_all": (P(KeyList), [P(ParamHandle)]),
        "dvx_param_translations_ids_enabled": (P(KeyList), [P(ParamHandle)]),
        "dvx_param_translations_ids_close": (None, [P(KeyList)]),
        "dvx_config_open": (P(ConfigHandle), [ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32, P(Data), P(Data)]),
        "dvx_config_close": (None, [P(ConfigHandle)]),
        "dvx_config_save": (P(Data), [P(ConfigHandle)]),
        "dvx_config_migrate": (P(ConfigHandle), [ctypes.c_char_p, P(ConfigHandle), ctypes.c_uint32]),
        "dvx_measur_des_open": (P(MeasurDes), [ctypes.c_char_p]),
        "dvx_measur_des_close": (None, [P(MeasurDes)]),
    }
    for type_name, (record, value) in VALUES.items():
        suffix = "string" if type_name == "string" else type_name
        signatures["dvx_config_get_" + suffix] = (record, [P(ConfigHandle), ctypes.c_uint32])
        signatures["dvx_config_set_" + suffix] = (ctypes.c_bool, [P(ConfigHandle), P(record), value])
    for name, (restype, argtypes) in signatures.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes
    return lib


def content(record):
    return ctypes.string_at(record.contents.data, record.contents.length) if record.contents.length else b""


def key_list(lib, pointer, close="dvx_param_keys_close", field="keys"):
    values = [getattr(pointer.contents, field)[i] for i in range(pointer.contents.count)]
    getattr(lib, close)(pointer)
    return values


def data(lib, raw):
    return lib.dvx_data_create(raw, len(raw))


def main():
    lib = load(sys.argv[1])
    lib.dvx_log_level(b"ERROR")
    sizes = {ParamHandle: 64, Option: 24, ConfigHandle: 32, ConfigBool: 48, ConfigInt32: 64, ConfigFloat: 64,
             ConfigTimestamp: 56, ConfigString: 64, ConfigEnum: 64, Channel: 32, MeasurDes: 32}
    for record, size in sizes.items():
        assert ctypes.sizeof(record) == size, (record.__name__, ctypes.sizeof(record))

    # param: options, rules, translations, option file
    param = lib.dvx_param_open(PARAMS, 100, 1)
    assert param
    names = {param.contents.hardwareOptions[i].name for i in range(param.contents.nHardwareOptions)}
    assert names == {b"Pump", b"Radio"}, names
    assert [param.contents.translations[i].code for i in range(2)] == [b"de", b"en"]
    assert not lib.dvx_param_enabled(param, SOFTWARE, key("Logger"), True)
    assert lib.dvx_param_enabled(param, HARDWARE, key("Pump"), True)
    assert lib.dvx_param_enabled(param, SOFTWARE, key("Logger"), True)
    assert lib.dvx_param_enabled(param, SOFTWARE, key("Basic"), True)
    assert not lib.dvx_param_enabled(param, 3, key("Basic"), True)
    assert key_list(lib, lib.dvx_param_keys_enabled(param, SOFTWARE)) == sorted([key("Basic"), key("Logger")])
    assert key_list(lib, lib.dvx_param_keys_all(param, HARDWARE)) == sorted([key("Pump"), key("Radio")])
    assert lib.dvx_param_translations_enabled(param, 2, True)
    assert not lib.dvx_param_translations_enabled(param, 9, True)
    assert key_list(lib, lib.dvx_param_translations_ids_enabled(param), "dvx_param_translations_ids_close",
                    "keys") == [2]
    saved = lib.dvx_param_save(param)
    option_file = content(saved)
    assert msgpack.unpackb(option_file) == [None, [[key("Pump")], sorted([key("Basic"), key("Logger")]), [2], None,
                                                   100, 1]]
    lib.dvx_param_close(param)
    other = lib.dvx_param_open(PARAMS, 100, 1)
    assert lib.dvx_param_load(other, saved)
    assert key_list(lib, lib.dvx_param_keys_enabled(other, HARDWARE)) == [key("Pump")]
    foreign = data(lib, msgpack.packb([None, [[], [], [], None, 101, 1]]))
    assert not lib.dvx_param_load(other, foreign)
    lib.dvx_data_close(foreign)
    lib.dvx_param_close(other)

    # config: every type with limits, refused values and defaults, written and read back
    empty = data(lib, b"\x80")
    config = lib.dvx_config_open(PARAMS, 100, 1, saved, empty)
    assert config
    listed = {config.contents.configs[i].key for i in range(config.contents.nconfigs)}
    assert key("rate") in listed and key("label") in listed
    cases = [  # entry, type, default, refused value, stored value
        ("alarm", "bool", 0, None, True),
        ("offset", "int32", 0, 101, -100),
        ("interval", "uint32", 10, 0, 3600),
        ("gain", "float", 1.0, 2.5, 0.75),
        ("service", "timestamp", 1700000000000, None, 2 ** 64 - 1),
        ("mode", "enum", 1, None, 7),
        ("label", "string", b"MX", b"x" * 17, "grün".encode()),
    ]
    for name, type_name, default, refused, stored in cases:
        get = getattr(lib, "dvx_config_get_" + type_name)
        put = getattr(lib, "dvx_config_set_" + type_name)
        record = get(config, key(name))
        assert record.name == name.encode() and record.key == key(name) and record.value == default, name
        if refused is not None:
            assert not put(config, ctypes.byref(record), refused), name
            assert record.value == default, name
        assert put(config, ctypes.byref(record), stored), name
        assert record.value == stored, (name, record.value)
    written = lib.dvx_config_save(config)
    values = msgpack.unpackb(content(written), strict_map_key=False)
    assert values[key("label")] == "grün" and values[key("offset")] == -100 and values[key("gain")] == 0.75, values
    assert key("rate") not in values  # still its default
    reopened = lib.dvx_config_open(PARAMS, 100, 1, saved, written)
    assert lib.dvx_config_get_uint32(reopened, key("interval")).value == 3600
    assert lib.dvx_config_get_string(reopened, key("label")).value == "grün".encode()
    lib.dvx_config_close(reopened)
    lib.dvx_data_close(written)

    # migration 1 -> 3 with two scripts, then the no-step case with two closable handles
    migrated = lib.dvx_config_migrate(PARAMS, config, 3)
    assert migrated and migrated.contents.version == 3
    assert lib.dvx_config_get_int32(migrated, key("offset")).value == -99
    assert lib.dvx_config_get_string(migrated, key("label")).value == "grün-v3".encode()
    assert lib.dvx_config_get_int32(migrated, key("interval")).value == 30
    same = lib.dvx_config_migrate(PARAMS, migrated, 3)
    assert same and same.contents.configurationSet != migrated.contents.configurationSet
    lib.dvx_config_close(migrated)
    assert lib.dvx_config_get_int32(same, key("offset")).value == -99
    lib.dvx_config_close(same)
    without_v2 = os.path.join(FILES, "params_without_v2.msgpack").encode()
    assert not lib.dvx_config_migrate(without_v2, config, 3)
    lib.dvx_config_close(config)

    # measuring description
    description = lib.dvx_measur_des_open(PARAMS)
    channels = [description.contents.channels[i] for i in range(description.contents.nchannels)]
    assert [(c.id, c.name, c.range_min, c.range_max) for c in channels][0] == (2, b"O2", -20.5, 100.0)
    assert [c.id for c in channels] == [2, 5, 9]
    assert [description.contents.types[i].name for i in range(2)] == [b"gas", b"temperature"]
    lib.dvx_measur_des_close(description)

    # malformed files: refused, never a crash
    folder = os.path.join(FILES, "malformed")
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name).encode()
        if name.startswith("open_"):
            assert not lib.dvx_param_open(path, 100, 1), name
            assert not lib.dvx_measur_des_open(path), name
            assert not lib.dvx_config_open(path, 100, 1, saved, empty), name
        else:
            source = lib.dvx_config_open(path, 100, 1, saved, empty)
            assert source, name
            assert not lib.dvx_config_migrate(path, source, 2), name
            lib.dvx_config_close(source)
    lib.dvx_data_close(empty)
    lib.dvx_data_close(saved)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
