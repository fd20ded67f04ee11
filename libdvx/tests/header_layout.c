/* The public header compiles as C and its records have the natural LP64 layout that foreign callers mirror. */
#include "libDVX.h"

#include <stddef.h>

/* Stops compilation, with the type name in the message, when the size differs; nothing has to run
   for the check. */
#define LAYOUT(type, size) _Static_assert(sizeof(type) == (size), #type " size")
/* The same check for the byte offset of one field inside its record. */
#define AT(type, field, offset) _Static_assert(offsetof(type, field) == (offset), #type "." #field " offset")

/* Every enumeration type must take four bytes. */
LAYOUT(dvx_link_type_t, 4);
LAYOUT(dvx_link_led_mode_t, 4);
LAYOUT(dvx_link_buzzer_mode_t, 4);
LAYOUT(dvx_com_error_type_t, 4);
LAYOUT(dvx_config_type_t, 4);
LAYOUT(dvx_param_option_type_t, 4);

LAYOUT(dvx_data_t, 24);
AT(dvx_data_t, handle, 16);
LAYOUT(dvx_link_info_t, 80);
AT(dvx_link_info_t, name, 16);
LAYOUT(dvx_link_handle_t, 104);
AT(dvx_link_handle_t, modbus, 96);
LAYOUT(dvx_link_bt_device_t, 28);
AT(dvx_link_bt_device_t, mac, 12);
LAYOUT(dvx_link_modbus_device_t, 24);
AT(dvx_link_modbus_device_t, address, 8);
AT(dvx_link_modbus_device_t, cpunumber, 16);
LAYOUT(dvx_com_handle_t, 8);
LAYOUT(dvx_com_callback_t, 32);
LAYOUT(dvx_com_rawphys_t, 24);
LAYOUT(dvx_com_id_t, 24);
AT(dvx_com_id_t, cpunumber, 16);
LAYOUT(dvx_com_fs_t, 32);
AT(dvx_com_fs_t, canWrite, 4);
AT(dvx_com_fs_t, folderItems, 8);
AT(dvx_com_fs_t, fileSize, 24);

LAYOUT(dvx_option_t, 24);
AT(dvx_option_t, _type, 16);
LAYOUT(dvx_translation_t, 16);
LAYOUT(dvx_param_handle_t, 64);
AT(dvx_param_handle_t, translations, 48);
LAYOUT(dvx_option_keys_t, 24);
LAYOUT(dvx_language_ids_t, 24);

LAYOUT(dvx_config_t, 8);
LAYOUT(dvx_config_handle_t, 32);
LAYOUT(dvx_config_bool_t, 48);
/* defaultValue at 40 and value at 41 leave defaultValue exactly one byte. */
AT(dvx_config_bool_t, defaultValue, 40);
AT(dvx_config_bool_t, value, 41);
LAYOUT(dvx_config_int32_t, 64);
AT(dvx_config_int32_t, unit, 24);
/* value at 60 in a 64-byte record leaves it at most the last four bytes. */
AT(dvx_config_int32_t, value, 60);
LAYOUT(dvx_config_uint32_t, 64);
LAYOUT(dvx_config_float_t, 64);
AT(dvx_config_float_t, min, 52);
LAYOUT(dvx_config_timestamp_t, 56);
AT(dvx_config_timestamp_t, value, 48);
LAYOUT(dvx_config_string_t, 64);
AT(dvx_config_string_t, value, 56);
LAYOUT(dvx_config_enum_t, 64);
AT(dvx_config_enum_t, enumName, 48);
AT(dvx_config_enum_t, enumVersion, 56);

LAYOUT(dvx_measur_des_channel_t, 32);
AT(dvx_measur_des_channel_t, range_max, 28);
LAYOUT(dvx_measur_des_type_t, 16);
LAYOUT(dvx_measur_des_t, 32);

/* The layouts are checked at compile time; at run time only the version the library reports is
   compared with the header's, giving exit code 1 on a mismatch. */
int main(void) {
    return dvx_version() == DVX_INTERFACE_VERSION ? 0 : 1;
}
