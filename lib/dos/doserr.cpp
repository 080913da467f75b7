// DOS error record, its texts, and the error level.
#include "lib/dos/dos.h"
#include "pc/dos.h"

DOSERROR_REC DOSERROR = {0, nullptr};
u8 ERRORLEVEL = 0;

namespace {

// Extended codes 32 and 33 have texts of their own beside the table; 34 (invalid disk
// change) shares the text of critical-error code 15.
const char SHARING_TEXT[] = "Sharing Violation";
const char LOCK_TEXT[] = "Lock Violation";

constexpr u16 LAST_CODE = 34;

// The latest failure's code from DOS, and its text (0 above LAST_CODE).
const char* text_of(u16 code) {
    switch (code) {
        case 32:
            return SHARING_TEXT;
        case 33:
            return LOCK_TEXT;
        case 34:
            return DOSERR_TABLE[47];
        default:
            return DOSERR_TABLE[code];
    }
}

const char* record_latest(u16& code) {
    code = pc::dos::ext_error().ax;
    if (code > LAST_CODE) return nullptr;
    const char* text = text_of(code);
    DOSERROR.code = u8(code);
    DOSERROR.text = text;
    return text;
}

}  // namespace

const char* const DOSERR_TABLE[48] = {
    // by extended error code
    "Success",
    "Invalid Function #",
    "File Not Found",
    "Path Not Found",
    "Too Many Open Files",
    "Access Denied",
    "Invalid Handle",
    "MCB`s Trashed",
    "Insufficient Memory",
    "Invalid Memory Block",
    "Invalid Environment",
    "Invalid Format",
    "Invalid Access Code",
    "Invalid Data",
    "Reserved",
    "Invalid Drive",
    "Removing Current Directory Not Allowed",
    "Device Not Same",
    "No More Files",
    "Disk Write-Protected",
    "Unknown unit",
    "Drive not ready",
    "Unknown command",
    "Data (CRC) error",
    "Bad structure length",
    "Seek error",
    "Unknown media type",
    "Sector not found",
    "Printer out of paper",
    "Write error",
    "Read error",
    "General failure",
    // by 32 + critical-error code
    "Disk Write-Protected",
    "Unknown unit",
    "Drive not ready",
    "Unknown command",
    "Data (CRC) error",
    "Bad structure length",
    "Seek error",
    "Unknown media type",
    "Sector not found",
    "Printer out of paper",
    "Write error",
    "Read error",
    "General failure",
    "Reserved",
    "Reserved",
    "Invalid Disk Change",
};

const char* DOSERR() {
    u16 code;
    return record_latest(code);
}

const char* SETERRORLEVEL() {
    // ERRORLEVEL takes the code DOS reported, also one without a text (FFh for codes above).
    u16 code;
    const char* text = record_latest(code);
    ERRORLEVEL = code > 0xFF ? u8(0xFF) : u8(code);
    return text;
}

void CLEARDOSERR() {
    DOSERROR.code = 0;
}
