/* C interface of the link library: USB link adapters with an infrared, a Bluetooth and an RS485 channel.
 *
 * Every function returns on the calling thread. Failures are reported by the result (a negative code, 0 or
 * null) and, for USB failures, by one call of the error callback given to link_get_available_devices or
 * link_connect, made before the failing call returns. Bad arguments give -1 (or 0 / null) without a
 * callback. Nothing is raised and nothing is logged. */
#ifndef MX9_LINK_H
#define MX9_LINK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(LINK_BUILDING_LIBRARY)
#define LINK_API __attribute__((visibility("default")))
#else
#define LINK_API
#endif

/* Interface version returned by link_get_version; callers refuse any other value. */
#define LINK_INTERFACE_VERSION 13

/* Size of the adapter name buffers of link_set_name and link_get_name (no terminator is guaranteed). */
#define LINK_NAME_SIZE 64

/* Opaque adapter handle, from link_connect until link_disconnect. */
typedef struct link_handle link_handle_t;

/* 64-bit adapter identity as two 32-bit words, low word first. */
typedef struct link_proc_id {
    uint32_t low;
    uint32_t high;
} link_proc_id_t;

/* Codes passed to the error callback. */
typedef enum link_error_type_t {
    LINK_ERROR_INTERNAL = 0,                  /* never emitted */
    LINK_ERROR_PROC_ID_UNKNOWN = 1,           /* link_connect: no listed adapter has the identity */
    LINK_ERROR_OPEN_DEVICE_FAILED = 2,        /* an adapter could not be opened */
    LINK_ERROR_USB_CONTROL_COMMUNICATION = 3, /* a control transfer failed */
    LINK_ERROR_INVALID_PARAM = 4,             /* never emitted */
    LINK_ERROR_CREATE_LIST = 5,               /* the adapter list could not be built */
    LINK_ERROR_DEVICE_NOT_AVAILABLE = 6,      /* never emitted */
    LINK_ERROR_USB_WRITE = 7,                 /* a bulk write failed */
    LINK_ERROR_USB_READ = 8                   /* a bulk read failed or the adapter did not complete it */
} link_error_type_t;

/* Code passed to the error callback, outside link_error_type_t: request or channel not supported by the
 * adapter's firmware or hardware. */
enum { LINK_ERROR_NOT_SUPPORTED = 9 };

/* Negative results of transfers and requests. */
enum {
    LINK_RESULT_INVALID_ARGUMENT = -1, /* no callback */
    LINK_RESULT_USB_FAILURE = -3,      /* callback 3, 7 or 8 has been called */
    LINK_RESULT_NOT_SUPPORTED = -5     /* callback 9 has been called */
};

/* Selectors of link_get_info. */
enum { LINK_INFO_FW_VERSION = 0, LINK_INFO_HW_TYPE = 2 };

/* Hardware type of an adapter with an RS485 channel. */
enum { LINK_HW_TYPE_RS485 = 2 };

/* LED numbers of link_set_led. */
enum { LINK_LED_IR = 0, LINK_LED_BT = 1 };

typedef enum link_led_mode_t {
    LINK_LED_ON = 0,
    LINK_LED_OFF = 1,
    LINK_LED_AUTO = 2,
    LINK_LED_FLASH1 = 3,
    LINK_LED_FLASH2 = 4
} link_led_mode_t;

typedef enum link_buzzer_mode_t {
    LINK_BUZZER_ON = 0,
    LINK_BUZZER_OFF = 1,
    LINK_BUZZER_BEEP1 = 2,
    LINK_BUZZER_BEEP2 = 3,
    LINK_BUZZER_CONNECT = 4,
    LINK_BUZZER_FINISH = 5
} link_buzzer_mode_t;

typedef enum link_ir_baudrate_t {
    IR_BAUD_9K6 = 0,
    IR_BAUD_19K2 = 1,
    IR_BAUD_38K4 = 2,
    IR_BAUD_57K6 = 3,
    IR_BAUD_115K = 4,
    IR_BAUD_576K = 5,
    IR_BAUD_R593_9K6 = 6,
    IR_BAUD_R593_38K4 = 7,
    IR_BAUD_R593_Vortan_38K4 = 8,
    IR_BAUD_R593_57K6 = 9,
    IR_BAUD_R593_115K2 = 10,
    IR_BAUD_R593_230K4 = 11
} link_ir_baudrate_t;

typedef enum link_bt_status_t { BT_STATUS_NOTCONNECTED = 0, BT_STATUS_CONNECTED = 1 } link_bt_status_t;

/* Error callback: the caller's context and a code (link_error_type_t or LINK_ERROR_NOT_SUPPORTED). */
typedef void (*link_error_callback_t)(void* context, int32_t code);

/* 13, with or without adapters. */
LINK_API int32_t link_get_version(void);

/* Lists the identities of the adapters that can be opened now (adapters in use are skipped): at most
 * `capacity` entries into `ids`, the number written into *count. 1 on success, 0 when the list cannot be
 * built (callback 5) or the arguments are bad (no callback). */
LINK_API int32_t link_get_available_devices(void* context, link_error_callback_t callback,
                                            link_proc_id_t* ids, int32_t capacity, int32_t* count);

/* Opens the adapter with identity id_high * 2^32 + id_low exclusively; context and callback stay with the
 * handle for every later call. Null when no such adapter is free (callback 1) or it cannot be opened
 * (callback 2). */
LINK_API link_handle_t* link_connect(void* context, link_error_callback_t callback, uint32_t id_low,
                                     uint32_t id_high);

/* Closes the adapter and frees the handle; null is ignored. Returns 1. */
LINK_API int32_t link_disconnect(link_handle_t* handle);

/* Writes: bytes written, -1, -3 (callback 7), and for RS485 -5 (callback 9) unless hardware type 2 and
 * firmware 11 or later. */
LINK_API int32_t link_write_ir(link_handle_t* handle, const void* data, int32_t length);
LINK_API int32_t link_write_bt(link_handle_t* handle, const void* data, int32_t length);
LINK_API int32_t link_write_rs485(link_handle_t* handle, const void* data, int32_t length);

/* Reads: `length` a non-zero multiple of 64, time-out in ms (not negative). Returns the byte count the
 * adapter completed the transfer with (0 when it had nothing), -1, or -3 after callback 8 when the adapter
 * did not complete the transfer within the time-out plus (length / 64 + 1) poll waits of 64 ms. */
LINK_API int32_t link_read_ir(link_handle_t* handle, void* buffer, int32_t length, int32_t timeout_ms);
LINK_API int32_t link_read_bt(link_handle_t* handle, void* buffer, int32_t length, int32_t timeout_ms);
LINK_API int32_t link_read_rs485(link_handle_t* handle, void* buffer, int32_t length, int32_t timeout_ms);

/* Requests: 1 on success, 0 on failure (callback 3, or 9 when the adapter does not support it). The mode
 * and code arguments are sent as their low byte. */
LINK_API int32_t link_set_led(link_handle_t* handle, int32_t led, int32_t mode /* link_led_mode_t */);
LINK_API int32_t link_set_buzzer(link_handle_t* handle, int32_t mode /* link_buzzer_mode_t */);
LINK_API int32_t link_init_ir(link_handle_t* handle, int32_t code /* link_ir_baudrate_t */);
LINK_API int32_t link_init_rs485(link_handle_t* handle, int32_t code);

/* LINK_INFO_FW_VERSION or LINK_INFO_HW_TYPE: the value read, or -1 (other selector), -3 or -5. */
LINK_API int32_t link_get_info(link_handle_t* handle, int32_t selector);

LINK_API int32_t link_get_bt_status(link_handle_t* handle, uint32_t* status /* link_bt_status_t */);
LINK_API int32_t link_get_fw_error(link_handle_t* handle, uint32_t* code /* 0 = none */);
LINK_API int32_t link_reset_bt(link_handle_t* handle);
LINK_API int32_t link_bt_disconnect(link_handle_t* handle);
LINK_API int32_t link_set_hw_type(link_handle_t* handle, uint32_t type);

/* Name buffers are LINK_NAME_SIZE bytes; the name is sent and received as it stands. */
LINK_API int32_t link_set_name(link_handle_t* handle, const char* name);
LINK_API int32_t link_get_name(link_handle_t* handle, char* name);

/* Firmware update: announce size and CRC (CRC-16, polynomial 0x1021, initial 0xFFFF, in the low 16 bits),
 * then send the image on the RS485/firmware pipe. After about 2000 ms link_update_exec gives the adapter's
 * update status (0 = image accepted). 1 on success, 0 on failure. */
LINK_API int32_t link_update(link_handle_t* handle, uint32_t size, uint32_t crc, const void* image);
LINK_API int32_t link_update_exec(link_handle_t* handle, uint32_t* status);

#ifdef __cplusplus
}
#endif

#endif
