#!/usr/bin/python3
"""Writes the parametrisation files that the libDVX tests load, with python3-msgpack as an independent writer.

    make_param_files.py FOLDER

params.msgpack: device types 100 (versions 1 to 3) and 110 (version 1), hardware and software options with rules,
configuration entries of every type, translations, migration scripts into versions 2 and 3, and a measuring
description. params_without_v2.msgpack: device 100 with versions 1 and 3 only. params_settings.msgpack: the user
settings of devices 100 and 110. malformed/: files that every open refuses (open_*) and files whose migration into
version 2 fails (migrate_*)."""
import os
import sys
import zlib

import msgpack


def key(name):
    return zlib.crc32(str(name).encode())


def entry(name, type_, default, **fields):
    value = {"name": name, "version": 1, "type": type_, "default": default}
    value.update(fields)
    return value


def configs(*entries):
    return {key(e["name"]): e for e in entries}


def option(name, allowed, entries=None, configs_first=False):
    value = {"name": name, "allowed": allowed}
    if entries is not None:
        value = ({"configs": configs(*entries)} | value) if configs_first else (value | {"configs": configs(*entries)})
    return value


def options(*items):
    return {key(o["name"]): o for o in items}


BASIC_V1 = [
    entry("alarm", "bool", False, tags=["alarm", "display"]),
    entry("offset", "int32", 0, min=-100, max=100, unit="ppm", tags=["calibration"]),
    entry("interval", "uint32", 10, min=1, max=3600, unit="s"),
    entry("gain", "float", 1.0, min=0.5, max=2.0),
    entry("service", "timestamp", 1700000000000),
    entry("mode", "enum", 1, enum_name="modes", enum_version=2),
    entry("label", "string", "MX", min=0, max=16),
]
RATE = entry("rate", "uint32", 60, min=1, max=600, unit="s")
HARDWARE = options(option("Pump", "result = true"), option("Radio", "result = true"))
LOGGER_RULE = "result = c:hw('Pump')"

SCRIPT_V2 = "confifTo:getEntry('offset'):setValue(configFrom:getEntry('offset'):getValue() + 1)"
SCRIPT_V3 = "confifTo:getEntry('label'):setValue(configFrom:getEntry('label'):getValue() .. '-v3')"


def version1():
    return {
        "hardwareOptions": HARDWARE,
        # The logger's entries come before its name: they still belong to it.
        "softwareOptions": options(option("Basic", "result = true", BASIC_V1),
                                   option("Logger", LOGGER_RULE, [RATE], configs_first=True)),
        "translations": {1: "de", 2: "en"},
    }


def version2(script=SCRIPT_V2):
    return {
        "hardwareOptions": HARDWARE,
        "softwareOptions": options(
            option("Basic", "result = true", BASIC_V1 + [entry("threshold", "float", 5.0, min=0.0, max=100.0)]),
            option("Logger", LOGGER_RULE, [RATE])),
        "script": script,
        "translations": {1: "de", 2: "en"},
    }


def version3():
    basic = [e for e in BASIC_V1 if e["name"] not in ("interval", "label")] + [
        entry("interval", "int32", 30, min=0, max=7200, unit="s"),  # was uint32
        entry("label", "string", "MX", min=0, max=32),
    ]
    return {
        "hardwareOptions": HARDWARE,
        "softwareOptions": options(option("Basic", "result = true", basic),
                                   option("Extended", "result = c:sw('Basic')",
                                          [entry("level", "uint32", 3, min=0, max=10)])),
        "script": SCRIPT_V3,
        "translations": {1: "de", 2: "en", 3: "fr"},
    }


MEASURING = {
    "channels": {
        5: {"name": "CO2", "device": 1, "type": 1, "range_min": 0.0, "range_max": 5.0},
        2: {"name": "O2", "device": 1, "type": 1, "range_min": -20.5, "range_max": 100.0},
        9: {"name": "Temp", "device": 2, "type": 2, "range_min": -40.0, "range_max": 85.0},
    },
    "types": {1: {"name": "gas"}, 2: {"name": "temperature"}},
}


def params():
    return {
        "devices": {
            100: {"versions": {1: version1(), 2: version2(), 3: version3()}},
            # No hardware options; a script stored as binary is no script.
            110: {"versions": {1: {"softwareOptions": options(option("Simple", "result = true",
                                                                     [entry("beep", "bool", True)])),
                                   "script": b"error('never runs')",
                                   "translations": {1: "de"}}}},
        },
        "measuring": MEASURING,
    }


def settings():
    """The user settings of devices 100 and 110: entries tagged "users" in options of their own, one option whose
    entries are all internal, and the service date."""
    users = ["users"]
    return {
        "devices": {
            100: {"versions": {1: {
                "hardwareOptions": HARDWARE,
                "softwareOptions": options(
                    option("Display", "result = true", [
                        entry("brightness", "uint32", 5, min=0, max=10, unit="none", tags=users),
                        entry("contrast", "int32", 0, min=-50, max=50, unit="%", tags=users),
                        entry("voltage", "float", 0.125, min=0.0, max=10.0, unit="V", tags=users),
                        entry("owner", "string", "MX", min=0, max=16, tags=users),
                        entry("beeper", "bool", True, tags=users),
                        entry("unit", "enum", 2, enum_name="pressure_unit", enum_version=1, tags=users),
                        entry("service_date", "timestamp", 1700000000000, tags=["service"]),
                    ]),
                    option("Alarm", "result = true", [entry("limit", "uint32", 20, min=1, max=100, unit="ppm",
                                                            tags=users)]),
                    option("Hidden", "result = true", [entry("secret", "uint32", 1, min=0, max=9, tags=users)]),
                    option("Internal", "result = true", [entry("factor", "float", 1.0, min=0.5, max=2.0)])),
                "translations": {1: "de"}}}},
            110: {"versions": {1: {
                "softwareOptions": options(option("Simple", "result = true", [
                    entry("beep", "bool", True, tags=users),
                    entry("service_date", "timestamp", 1600000000000, tags=["service"])])),
                "translations": {1: "de"}}}},
        },
    }


def with_version1_options(*software):
    return {"devices": {100: {"versions": {1: {"hardwareOptions": HARDWARE, "softwareOptions": options(*software),
                                               "translations": {1: "de"}}}}}}


def with_script(script):
    return {"devices": {100: {"versions": {1: version1(), 2: version2(script)}}}}


def malformed(main):
    pack = msgpack.packb
    return {
        "open_empty": b"",
        "open_truncated": main[: len(main) // 2],
        "open_parse_error": b"\xc1",
        "open_root_array": pack([1, 2, 3]),
        "open_huge_array": b"\xdd\xff\xff\xff\xff",
        "open_huge_map_inside": b"\x81\xa7devices\xdf\xff\xff\xff\xff",
        "open_huge_string": b"\xdb\xff\xff\xff\xffabc",
        "open_deep_nesting": b"\x81\xa7devices" + b"\x91" * 1000 + b"\xc0",
        "open_int32_without_min": pack(with_version1_options(
            option("Broken", "result = true", [entry("offset", "int32", 0, max=5)]))),
        "open_negative_uint32": pack(with_version1_options(
            option("Broken", "result = true", [entry("count", "uint32", -1, min=0, max=5)]))),
        "open_bool_default_number": pack(with_version1_options(
            option("Broken", "result = true", [entry("flag", "bool", 1)]))),
        "open_option_name_number": pack(with_version1_options({"name": 5, "allowed": "result = true"})),
        "migrate_script_error": pack(with_script("error('broken migration')")),
        "migrate_script_syntax": pack(with_script("this is not lua")),
        "migrate_script_loop": pack(with_script("while true do end")),
        "migrate_script_memory": pack(with_script("local t = {} while true do t[#t + 1] = string.rep('x', 4096) end")),
        "migrate_script_os": pack(with_script("os.execute('true')")),
        # Scripts that catch the end of their run and loop on: each still ends within the time limit.
        "migrate_runaway_handler": pack(with_script("xpcall(error, function() while true do end end)")),
        "migrate_runaway_handler_after_limit": pack(with_script(
            "xpcall(function() while true do end end, function() while true do pcall(function() while true do end end) end end)")),
        "migrate_runaway_handler_slow_calls": pack(with_script(
            "local s = string.rep('x', 2^20) xpcall(function() while true do s:upper() end end, "
            "function() while true do s:upper() end end)")),
        "migrate_runaway_tostring": pack(with_script(
            "local o = setmetatable({}, {__tostring = function() while true do end end}) "
            "xpcall(function() while true do end end, function() return tostring(o) end)")),
        "migrate_runaway_error_object": pack(with_script(
            "error(setmetatable({}, {__tostring = function() while true do end end}))")),
        "migrate_runaway_gc": pack(with_script(
            "local mt = {} local t = setmetatable({}, mt) mt.__gc = function() while true do end end "
            "t = nil collectgarbage() setmetatable({}, {__gc = function() while true do end end})")),
        "migrate_runaway_coroutine": pack(with_script(
            "coroutine.wrap(function() while true do pcall(function() while true do end end) end end)()")),
    }


def main():
    folder = sys.argv[1]
    os.makedirs(os.path.join(folder, "malformed"), exist_ok=True)
    main_file = msgpack.packb(params())
    without_v2 = params()
    del without_v2["devices"][100]["versions"][2]
    files = {"params.msgpack": main_file, "params_without_v2.msgpack": msgpack.packb(without_v2),
             "params_settings.msgpack": msgpack.packb(settings())}
    files.update({os.path.join("malformed", name + ".msgpack"): data for name, data in malformed(main_file).items()})
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
