/*
 * libDVX: C interface of the DVX device library.
 *
 * Plain C functions named dvx_<family>_<verb> with opaque handles and plain records. Handles and returned records
 * are allocated by the library and released only by the matching close function. Texts are 8-bit (UTF-8) and
 * zero-terminated. Boolean results are 0 for false and 1 for true. Caller errors (a NULL handle or required
 * pointer, an unknown configuration key, an entry of another type, an option type other than 1 and 2) stop the
 * process with a message on standard error; every other failure is logged and reported by a NULL, 0 or false
 * result.
 *
 * Usable from C (C99) and C++. The records use fixed-width integers; "size" fields are size_t.
 */
#ifndef LIBDVX_H
#define LIBDVX_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Interface version returned by dvx_version(). */
#define DVX_INTERFACE_VERSION 16

/* ---- enumerations (4 bytes each) ---- */

typedef enum dvx_link_type_t { DVX_LINK_TYPE_IR = 0, DVX_LINK_TYPE_BT = 1 } dvx_link_type_t;

typedef enum dvx_link_led_mode_t {
    DVX_LINK_LED_ON = 0,
    DVX_LINK_LED_OFF = 1,
    DVX_LINK_LED_AUTO = 2,
    DVX_LINK_LED_FLASH1 = 3,
    DVX_LINK_LED_FLASH2 = 4
} dvx_link_led_mode_t;

typedef enum dvx_link_buzzer_mode_t {
    DVX_LINK_BUZZER_ON = 0,
    DVX_LINK_BUZZER_OFF = 1,
    DVX_LINK_BUZZER_BEEP1 = 2,
    DVX_LINK_BUZZER_BEEP2 = 3,
    DVX_LINK_BUZZER_CONNECT = 4,
    DVX_LINK_BUZZER_FINISH = 5
} dvx_link_buzzer_mode_t;

typedef enum dvx_com_error_type_t {
    DVX_COM_ERROR_CONNECTION = 1,   /* connection lost */
    DVX_COM_ERROR_DATA = 2,         /* a device answer cannot be decoded */
    DVX_COM_ERROR_NOT_CONNECTED = 3 /* a command while not connected */
} dvx_com_error_type_t;

typedef enum dvx_config_type_t {
    DVX_CONFIG_TYPE_BOOL = 0,
    DVX_CONFIG_TYPE_INT32 = 1,
    DVX_CONFIG_TYPE_UINT32 = 2,
    DVX_CONFIG_TYPE_FLOAT = 3,
    DVX_CONFIG_TYPE_TIMESTAMP = 4,
    DVX_CONFIG_TYPE_ENUM = 5,
    DVX_CONFIG_TYPE_STR = 6
} dvx_config_type_t;

typedef enum dvx_param_option_type_t {
    DVX_PARAM_OPTION_TYPE_HARDWARE = 1,
    DVX_PARAM_OPTION_TYPE_SOFTWARE = 2
} dvx_param_option_type_t;

/* ---- shared records ---- */

/* A block of bytes owned by the library. Records passed in to be sent or parsed must come from the library. */
typedef struct dvx_data_t {
    uint8_t* data;  /* first byte, NULL when empty */
    size_t length;  /* number of bytes */
    void* handle;   /* the library's byte store behind data; never touched by the caller */
} dvx_data_t;

/* ---- link family ---- */

typedef struct dvx_link_info_t {
    uint64_t cpunumber;       /* adapter identity */
    uint32_t hardwareType;    /* 2 = adapter with the RS485 channel for Modbus */
    uint32_t firmwareVersion;
    char name[64];            /* zero-filled; no terminator when all 64 bytes are used */
} dvx_link_info_t;

typedef struct dvx_link_handle_t {
    dvx_link_info_t info; /* not filled by dvx_link_open */
    void* finder;         /* adapter enumerator */
    void* device;         /* adapter access object */
    void* modbus;         /* Modbus transmitter of the RS485 channel, NULL until dvx_link_modbus_init */
} dvx_link_handle_t;

typedef struct dvx_link_bt_device_t {
    uint32_t device;       /* device type */
    uint32_t serialnumber;
    int32_t rssi;          /* signal strength in dBm */
    char mac[16];          /* Bluetooth address text, zero-terminated */
} dvx_link_bt_device_t;

typedef struct dvx_link_modbus_device_t {
    uint32_t device;       /* device type */
    uint32_t serialnumber;
    uint8_t address;       /* bus address */
    uint64_t cpunumber;
} dvx_link_modbus_device_t;

/* ---- com family ---- */

typedef struct dvx_com_handle_t {
    void* deviceCom; /* the connection object */
} dvx_com_handle_t;

typedef void (*dvx_com_connect_callback_t)(void* context, uint64_t cpunumber);
typedef void (*dvx_com_disconnect_callback_t)(void* context);
typedef void (*dvx_com_error_callback_t)(void* context, dvx_com_error_type_t code);

/* Passed by value; the library keeps a copy. A NULL function is skipped. Callbacks run on library threads. */
typedef struct dvx_com_callback_t {
    void* context;
    dvx_com_connect_callback_t connect;
    dvx_com_disconnect_callback_t disconnect;
    dvx_com_error_callback_t error;
} dvx_com_callback_t;

/* true when the caller's channel took the bytes */
typedef bool (*dvx_com_rawphys_send_t)(void* context, const uint8_t* data, uint32_t length);
typedef void (*dvx_com_rawphys_interrupt_t)(void* context);

/* A byte channel of the caller's own; both functions must be given. */
typedef struct dvx_com_rawphys_t {
    void* context;
    dvx_com_rawphys_send_t send;
    dvx_com_rawphys_interrupt_t interrupt;
} dvx_com_rawphys_t;

typedef struct dvx_com_id_t {
    uint32_t device;       /* device type */
    uint32_t version;      /* firmware version */
    uint32_t serialnumber;
    uint64_t cpunumber;
} dvx_com_id_t;

typedef struct dvx_com_fs_t {
    uint8_t isFile;
    uint8_t isFolder;
    uint8_t isVirtual;
    uint8_t canRead;
    uint8_t canWrite;
    size_t folderItems; /* entries of a folder */
    uint64_t mtime;     /* modification time */
    size_t fileSize;
} dvx_com_fs_t;

/* ---- param family ---- */

typedef struct dvx_option_t {
    uint32_t key;
    const char* name;              /* owned by the library */
    dvx_param_option_type_t _type; /* 1 hardware, 2 software */
} dvx_option_t;

typedef struct dvx_translation_t {
    uint32_t id;
    const char* code; /* language code, owned by the library */
} dvx_translation_t;

typedef struct dvx_param_handle_t {
    uint32_t device;
    uint32_t version;
    size_t nHardwareOptions;
    dvx_option_t* hardwareOptions; /* ascending key order, NULL when empty */
    size_t nSoftwareOptions;
    dvx_option_t* softwareOptions; /* ascending key order, NULL when empty */
    size_t nTranslations;
    dvx_translation_t* translations; /* ascending id order, NULL when empty */
    void* configurationSet;
} dvx_param_handle_t;

typedef struct dvx_option_keys_t {
    uint32_t* keys; /* NULL when empty */
    size_t count;
    void* handle;
} dvx_option_keys_t;

typedef struct dvx_language_ids_t {
    uint32_t* ids; /* NULL when empty */
    size_t count;
    void* handle;
} dvx_language_ids_t;

/* ---- config family ---- */

typedef struct dvx_config_t {
    uint32_t key;
    dvx_config_type_t _type;
} dvx_config_t;

typedef struct dvx_config_handle_t {
    uint32_t device;  /* device type */
    uint32_t version; /* parametrisation version */
    size_t nconfigs;
    dvx_config_t* configs; /* entries of the enabled software options, ascending key, NULL when empty */
    void* configurationSet;
} dvx_config_handle_t;

/* Value records: texts and the tag array point into library memory (valid until the handle is closed; the text
 * value of a string entry only until that entry changes). */
typedef struct dvx_config_bool_t {
    const char* name;
    uint32_t key;
    uint32_t version;
    uint32_t option;
    size_t ntags;
    const char* const* tags;
    uint8_t defaultValue;
    uint8_t value;
} dvx_config_bool_t;

typedef struct dvx_config_int32_t {
    const char* name;
    uint32_t key;
    uint32_t version;
    uint32_t option;
    const char* unit;
    size_t ntags;
    const char* const* tags;
    int32_t defaultValue;
    int32_t min;
    int32_t max;
    int32_t value;
} dvx_config_int32_t;

typedef struct dvx_config_uint32_t {
    const char* name;
    uint32_t key;
    uint32_t version;
    uint32_t option;
    const char* unit;
    size_t ntags;
    const char* const* tags;
    uint32_t defaultValue;
    uint32_t min;
    uint32_t max;
    uint32_t value;
} dvx_config_uint32_t;

typedef struct dvx_config_float_t {
    const char* name;
    uint32_t key;
    uint32_t version;
    uint32_t option;
    const char* unit;
    size_t ntags;
    const char* const* tags;
    float defaultValue;
    float min;
    float max;
    float value;
} dvx_config_float_t;

typedef struct dvx_config_timestamp_t {
    const char* name;
    uint32_t key;
    uint32_t version;
    uint32_t option;
    size_t ntags;
    const char* const* tags;
    uint64_t defaultValue;
    uint64_t value;
} dvx_config_timestamp_t;

typedef struct dvx_config_string_t {
    const char* name;
    uint32_t key;
    uint32_t version;
    uint32_t option;
    size_t ntags;
    const char* const* tags;
    const char* defaultValue;
    uint32_t min; /* length limits in bytes */
    uint32_t max;
    const char* value;
} dvx_config_string_t;

typedef struct dvx_config_enum_t {
    const char* name;
    uint32_t key;
    uint32_t version;
    uint32_t option;
    size_t ntags;
    const char* const* tags;
    uint32_t defaultValue;
    uint32_t value;
    const char* enumName;
    uint32_t enumVersion;
} dvx_config_enum_t;

/* ---- measur_des family ---- */

typedef struct dvx_measur_des_channel_t {
    uint32_t id;
    char* name;
    uint32_t device;
    uint32_t type;
    float range_min;
    float range_max;
} dvx_measur_des_channel_t;

typedef struct dvx_measur_des_type_t {
    uint32_t id;
    char* name;
} dvx_measur_des_type_t;

typedef struct dvx_measur_des_t {
    size_t nchannels;
    dvx_measur_des_channel_t* channels; /* NULL when empty */
    size_t ntypes;
    dvx_measur_des_type_t* types; /* NULL when empty */
} dvx_measur_des_t;

/* Any thread may call the functions below. */

/* ---- version family ---- */

int dvx_version(void);

/* ---- log family ---- */

/* The texts are copied; the log is process-wide. */
void dvx_log_file(const char* filename);
void dvx_log_level(const char* level);

/* ---- data family ---- */

/* New records owned by the caller, freed with dvx_data_close; NULL on failure. create copies the bytes. */
dvx_data_t* dvx_data_create(const uint8_t* data, size_t length);
dvx_data_t* dvx_data_open(const char* filename);
bool dvx_data_save(dvx_data_t* data, const char* filename);
void dvx_data_close(dvx_data_t* data);
/* Replace the record's content in place (data and length change, the record stays the caller's). */
bool dvx_data_bin2msgpack(dvx_data_t* data);
bool dvx_data_msgpack2bin(dvx_data_t* data);

/* ---- link family ----
 *
 * The USB link adapters. Functions run on the caller's thread and block it: a Bluetooth inquiry or connect for up
 * to 20 s, an open or a Bluetooth disconnect until the module reports its connection down (at most 10 s). An
 * adapter failure gives the result stated with an ERROR line.
 */

/* Fills at most capacity records with the adapters that are not open anywhere (at most 20); returns the count. */
uint32_t dvx_link_list(dvx_link_info_t* devices, uint32_t capacity);
/* Opens the adapter with this CPU number for exclusive use, dropping an active Bluetooth connection first; NULL
 * when no listed adapter has it or it cannot be opened. The handle belongs to the caller until dvx_link_close. */
dvx_link_handle_t* dvx_link_open(uint64_t cpunumber);
/* Closes the adapter and frees the handle; connections opened over it must be closed before. */
void dvx_link_close(dvx_link_handle_t* handle);
/* The name is copied; adapters with firmware 10 or older keep their name, names of 64 bytes or more are refused. */
bool dvx_link_set_name(dvx_link_handle_t* handle, const char* name);
bool dvx_link_led(dvx_link_handle_t* handle, dvx_link_led_mode_t ir, dvx_link_led_mode_t bt);
bool dvx_link_buzzer(dvx_link_handle_t* handle, dvx_link_buzzer_mode_t mode);
/* Connects the Bluetooth module to the device with this address, exactly as an inquiry reports it (twelve
 * hexadecimal digits; any other text is refused without reaching the module). */
bool dvx_link_bt_connect(dvx_link_handle_t* handle, const char* mac);
bool dvx_link_bt_disconnect(dvx_link_handle_t* handle);
/* Bluetooth inquiry: fills at most capacity records, in the order the module reports the devices, with the
 * devices in normal operation (discover) or in their boot loader (discover_bootloader, device and serialnumber
 * 0); returns the count. */
uint32_t dvx_link_bt_discover(dvx_link_handle_t* handle, dvx_link_bt_device_t* devices, uint32_t capacity);
uint32_t dvx_link_bt_discover_bootloader(dvx_link_handle_t* handle, dvx_link_bt_device_t* devices,
                                         uint32_t capacity);
/* Sets up the RS485 channel of an adapter of hardware type 2 for Modbus, once per handle: resets every device on
 * the bus and gives each one an address of its own, counting up from 10; fills at most capacity records in the
 * order found and returns the count. Blocks for the whole scan: 1 s after the reset, the exchanges with each
 * device found, and the 3 s of silence that end it.
 * 0 with an ERROR line for another hardware type, for a second call after a successful one, and when the scan
 * fails (a later call may then try again). */
uint32_t dvx_link_modbus_init(dvx_link_handle_t* handle, dvx_link_modbus_device_t* devices, uint32_t capacity);

/* ---- com family ----
 *
 * A connection supervises its device by itself from the open function on: it pings the device, negotiates the
 * frame size and reports through the callback records. Threads: connect and disconnect run on the
 * connection's supervisor thread (the connect callback can arrive before the open function has returned);
 * error 1 (channel failed) on the thread on which the channel reports the failure (its receive thread, or the
 * caller's thread inside dvx_com_rawphys_error), followed by a disconnect report; errors 2 and 3 on the
 * thread of the command. No library lock is held while a callback or the caller's send function runs, so they
 * may issue commands, add or remove records and close the connection. A record removed is not called after
 * its removal has returned.
 *
 * Commands block until the device has answered or the connection gave up. One thread at a time issues the
 * commands of a handle (others wait); dvx_com_bytecount may be called from any thread meanwhile. A command on
 * a connection whose device is not connected fails at once with error callback 3.
 */

/* Over the adapter's infrared or Bluetooth channel (for Bluetooth, after dvx_link_bt_connect); NULL for another
 * type. The adapter handle must stay open until the connection is closed. */
dvx_com_handle_t* dvx_com_open_link(dvx_com_callback_t callback, dvx_link_handle_t* link, dvx_link_type_t type);
/* The device at this bus address, after dvx_link_modbus_init on the same handle; NULL with an ERROR line before
 * that or on an adapter without RS485. Its files are a fixed virtual tree (flash files below /sdcard, sensor,
 * measurement and device control files); the device is polled on the connection's own thread, which delivers the
 * connect and disconnect callbacks. The adapter handle must stay open until the connection is closed. */
dvx_com_handle_t* dvx_com_open_link_modbus(dvx_com_callback_t callback, dvx_link_handle_t* link, uint8_t address);
/* NULL when the port cannot be opened. The handle belongs to the caller until dvx_com_close. */
dvx_com_handle_t* dvx_com_open_serial(dvx_com_callback_t callback, const char* port);
/* Over the caller's channel: the library calls send with each encoded frame including its 0x00 delimiter
 * (on its own threads, never while it holds a lock), and interrupt once while the connection is closed; neither
 * may close the connection. NULL when a function is missing. */
dvx_com_handle_t* dvx_com_open_rawphys(dvx_com_callback_t callback, dvx_com_rawphys_t rawphys);
/* Stops the connection before returning: its threads end, nothing is sent, the channel is closed (for the
 * caller's channel: interrupt is called, and neither send nor interrupt is called after the return) and no
 * callback runs afterwards. Called from inside a callback of the same connection, the memory is released once
 * that callback has returned. The handle is invalid afterwards. */
void dvx_com_close(dvx_com_handle_t* handle);
/* 0 with an ERROR log line for a connection that is not Modbus. */
bool dvx_com_modbus_reinit(dvx_com_handle_t* handle);
/* The record is copied; adding an equal record again does nothing; removing removes the first equal one. */
void dvx_com_callback_add(dvx_com_handle_t* handle, dvx_com_callback_t callback);
void dvx_com_callback_remove(dvx_com_handle_t* handle, dvx_com_callback_t callback);
/* Fill the caller's record; true on success (fields of fs whose key the device omits keep their values). */
bool dvx_com_id(dvx_com_handle_t* handle, dvx_com_id_t* id);
bool dvx_com_fs(dvx_com_handle_t* handle, dvx_com_fs_t* fs, const char* path);
/* The device's answer as a new record owned by the caller (free it with dvx_data_close); NULL on failure. */
dvx_data_t* dvx_com_ls(dvx_com_handle_t* handle, const char* path);
dvx_data_t* dvx_com_read(dvx_com_handle_t* handle, const char* path);
/* data must come from the library (dvx_data_create, dvx_data_open, a read) and stays the caller's. */
bool dvx_com_write(dvx_com_handle_t* handle, const char* path, dvx_data_t* data);
bool dvx_com_remove(dvx_com_handle_t* handle, const char* path);
/* Payload bytes sent and received in the exchange under way; both outputs are required. */
bool dvx_com_bytecount(dvx_com_handle_t* handle, uint32_t* sent, uint32_t* received);
/* For handles of dvx_com_open_rawphys only, until dvx_com_close: bytes received on the caller's channel (any
 * chunk size) and a failure of that channel. May be called from the caller's receiving thread. */
void dvx_com_rawphys_receive(dvx_com_handle_t* handle, const uint8_t* data, uint32_t length);
void dvx_com_rawphys_error(dvx_com_handle_t* handle);

/* ---- param family ----
 *
 * Each handle is used by one thread at a time; param, config and measuring-description handles are independent of
 * each other (enabling options through a param handle does not change a config handle).
 */

/* Reads the parametrisation file (closed again before the return) for one device type and version; NULL when the
 * file is missing or unusable. The handle and its arrays belong to the caller until dvx_param_close; the option
 * names and language codes stay valid until then. */
dvx_param_handle_t* dvx_param_open(const char* paramfile, uint32_t device, uint32_t version);
void dvx_param_close(dvx_param_handle_t* handle);
/* Applies an option file (enabled options and languages, CPU number); 0 and nothing changed when it cannot be
 * used. optionData must come from the library and stays the caller's. */
bool dvx_param_load(dvx_param_handle_t* handle, dvx_data_t* optionData);
/* The option file of the current state as a new record owned by the caller (dvx_data_close). */
dvx_data_t* dvx_param_save(dvx_param_handle_t* handle);
/* 1 when the option has the requested state afterwards; 0 when its rule refuses it or there is no such option.
 * Enabling one option can change what others may be: read the key lists again afterwards. */
bool dvx_param_enabled(dvx_param_handle_t* handle, dvx_param_option_type_t type, uint32_t key, bool flag);
/* New ascending key lists owned by the caller until dvx_param_keys_close (NULL is ignored there). */
dvx_option_keys_t* dvx_param_keys_all(dvx_param_handle_t* handle, dvx_param_option_type_t type);
dvx_option_keys_t* dvx_param_keys_allowed(dvx_param_handle_t* handle, dvx_param_option_type_t type);
dvx_option_keys_t* dvx_param_keys_enabled(dvx_param_handle_t* handle, dvx_param_option_type_t type);
void dvx_param_keys_close(dvx_option_keys_t* keys);
/* 1 when a language with this id exists (its flag is then set), else 0. */
bool dvx_param_translations_enabled(dvx_param_handle_t* handle, uint32_t id, bool flag);
/* New ascending id lists owned by the caller until dvx_param_translations_ids_close (NULL is ignored there). */
dvx_language_ids_t* dvx_param_translations_ids_all(dvx_param_handle_t* handle);
dvx_language_ids_t* dvx_param_translations_ids_enabled(dvx_param_handle_t* handle);
void dvx_param_translations_ids_close(dvx_language_ids_t* ids);

/* ---- config family ---- */

/* The configuration of one device type and version from the parametrisation file, the device's option file and its
 * configuration file (both records come from the library and stay the caller's); NULL when any of them cannot be
 * used. The handle belongs to the caller until dvx_config_close (NULL is ignored there). */
dvx_config_handle_t* dvx_config_open(const char* paramfile, uint32_t device, uint32_t version,
                                     dvx_data_t* optionData, dvx_data_t* configData);
void dvx_config_close(dvx_config_handle_t* handle);
/* The configuration file of the current values as a new record owned by the caller (dvx_data_close). */
dvx_data_t* dvx_config_save(dvx_config_handle_t* handle);
/* A new handle of the configuration in the given version, running the file's migration scripts; the given handle
 * is not changed and both are closed separately (also when no step was needed). NULL when a version is missing or
 * a script fails. */
dvx_config_handle_t* dvx_config_migrate(const char* paramfile, dvx_config_handle_t* handle, uint32_t version);

/* Value records by value; their texts and tag array point into the handle (see the records above). */
dvx_config_bool_t dvx_config_get_bool(dvx_config_handle_t* handle, uint32_t key);
dvx_config_int32_t dvx_config_get_int32(dvx_config_handle_t* handle, uint32_t key);
dvx_config_uint32_t dvx_config_get_uint32(dvx_config_handle_t* handle, uint32_t key);
dvx_config_float_t dvx_config_get_float(dvx_config_handle_t* handle, uint32_t key);
dvx_config_timestamp_t dvx_config_get_timestamp(dvx_config_handle_t* handle, uint32_t key);
dvx_config_string_t dvx_config_get_string(dvx_config_handle_t* handle, uint32_t key);
dvx_config_enum_t dvx_config_get_enum(dvx_config_handle_t* handle, uint32_t key);

/* 1 and the record's value updated when the entry stored the value; 0 and the record unchanged when it lies outside
 * the limits. The string value is copied. */
bool dvx_config_set_bool(dvx_config_handle_t* handle, dvx_config_bool_t* config, bool value);
bool dvx_config_set_int32(dvx_config_handle_t* handle, dvx_config_int32_t* config, int32_t value);
bool dvx_config_set_uint32(dvx_config_handle_t* handle, dvx_config_uint32_t* config, uint32_t value);
bool dvx_config_set_float(dvx_config_handle_t* handle, dvx_config_float_t* config, float value);
bool dvx_config_set_timestamp(dvx_config_handle_t* handle, dvx_config_timestamp_t* config, uint64_t value);
bool dvx_config_set_string(dvx_config_handle_t* handle, dvx_config_string_t* config, const char* value);
bool dvx_config_set_enum(dvx_config_handle_t* handle, dvx_config_enum_t* config, uint32_t value);

/* ---- measur_des family ---- */

/* A new record with its own copies of every name, owned by the caller until dvx_measur_des_close (NULL is ignored
 * there); NULL when the file is missing or has no measuring description. */
dvx_measur_des_t* dvx_measur_des_open(const char* paramfile);
void dvx_measur_des_close(dvx_measur_des_t* measurDes);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* LIBDVX_H */
