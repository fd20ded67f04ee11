#!/usr/bin/python3
"""The shared library exports, its export list lists and its public header declares exactly the 70 functions of
the C interface."""
import re
import subprocess
import sys


FUNCTIONS = {
    "dvx_version",
    "dvx_log_file", "dvx_log_level",
    "dvx_data_create", "dvx_data_open", "dvx_data_save", "dvx_data_close", "dvx_data_bin2msgpack",
    "dvx_data_msgpack2bin",
    "dvx_link_list", "dvx_link_open", "dvx_link_close", "dvx_link_set_name", "dvx_link_led", "dvx_link_buzzer",
    "dvx_link_bt_connect", "dvx_link_bt_disconnect", "dvx_link_bt_discover", "dvx_link_bt_discover_bootloader",
    "dvx_link_modbus_init",
    "dvx_com_open_link", "dvx_com_open_link_modbus", "dvx_com_open_serial", "dvx_com_open_rawphys",
    "dvx_com_close", "dvx_com_modbus_reinit", "dvx_com_callback_add", "dvx_com_callback_remove", "dvx_com_id",
    "dvx_com_fs", "dvx_com_ls", "dvx_com_read", "dvx_com_write", "dvx_com_remove", "dvx_com_bytecount",
    "dvx_com_rawphys_receive", "dvx_com_rawphys_error",
    "dvx_param_open", "dvx_param_close", "dvx_param_load", "dvx_param_save", "dvx_param_enabled",
    "dvx_param_keys_all", "dvx_param_keys_allowed", "dvx_param_keys_enabled", "dvx_param_keys_close",
    "dvx_param_translations_enabled", "dvx_param_translations_ids_all", "dvx_param_translations_ids_enabled",
    "dvx_param_translations_ids_close",
    "dvx_config_open", "dvx_config_close", "dvx_config_save", "dvx_config_migrate", "dvx_config_get_bool",
    "dvx_config_get_int32", "dvx_config_get_uint32", "dvx_config_get_float", "dvx_config_get_timestamp",
    "dvx_config_get_string", "dvx_config_get_enum", "dvx_config_set_bool", "dvx_config_set_int32",
    "dvx_config_set_uint32", "dvx_config_set_float", "dvx_config_set_timestamp", "dvx_config_set_string",
    "dvx_config_set_enum",
    "dvx_measur_des_open", "dvx_measur_des_close",
}


def export_list(path):
    text = re.sub(r"/\*.*?\*/", "", open(path).read(), flags=re.S)
    body = text.split("global:")[1].split("local:")[0]
    return {name.strip() for name in body.split(";") if name.strip()}


def main():
    library, map_file, header = sys.argv[1:4]
    listed = export_list(map_file)
    out = subprocess.run(["nm", "-D", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    exported = {line.split()[-1] for line in out.splitlines() if line.strip()}
    declared = set(re.findall(r"^[A-Za-z_][\w ]*?\**\s*\b(dvx_\w+)\(", open(header).read(), flags=re.M))

    errors = []
    for what, names in (("exported", exported), ("listed", listed), ("declared", declared)):
        if names != FUNCTIONS:
            errors.append(f"{what} but not an interface function: {sorted(names - FUNCTIONS)}; "
                          f"interface function not {what}: {sorted(FUNCTIONS - names)}")
    for error in errors:
        print(error)
    print(f"{len(exported)} functions exported")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
