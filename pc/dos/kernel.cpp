// Placeholder kernel: every service fails until the kernel is written.
#include <unistd.h>

#include "pc/dos.h"
#include "pc/machine.h"

namespace pc::dos {

namespace {
Res fail() { return Res{true, u16(Err::BadFunction)}; }
u8* g_dta = nullptr;
}  // namespace

ConIn direct_console_input() { return {}; }
Res flush_buffers() { return {}; }
Res select_drive(u8) { return Res{false, 5}; }
Res current_drive() { return Res{false, 2}; }
void set_dta(u8* d) { g_dta = d; }
u8* get_dta() { return g_dta; }
Res desq_presence(u16, u16) { return Res{false, 0x00FF}; }
Res version() { return Res{false, 0x0005}; }
Res mkdir(const char*) { return fail(); }
Res chdir(const char*) { return fail(); }
Res create(const char*, u16) { return fail(); }
Res open(const char*, u8) { return fail(); }
Res close(u16) { return fail(); }
Res read(u16, void*, u16) { return fail(); }
Res write(u16 h, const void* b, u16 n) {
    if (h == 1 || h == 2) return Res{false, u16(::write(h, b, n))};
    return fail();
}
Res unlink(const char*) { return fail(); }
Res seek(u16, u8, u16, u16) { return fail(); }
Res ioctl_is_remote(u8) { return fail(); }
Res dup(u16) { return fail(); }
Res getcwd(u8, char* b) { return b[0] = 0, Res{}; }
Res alloc(u16) { return Res{true, u16(Err::NoMemory)}; }
Res free(u16) { return fail(); }
Res resize(u16, u16) { return fail(); }
Res find_first(const char*, u16) { return Res{true, u16(Err::FileNotFound)}; }
Res find_next() { return Res{true, u16(Err::NoMoreFiles)}; }
Res rename(const char*, const char*) { return fail(); }
Res get_strategy() { return {}; }
Res set_strategy(u16) { return {}; }
Res ext_error() { return {}; }
Res create_temp(char*, u16) { return fail(); }
void terminate(u8 code) { pc::shutdown(code); }
void dos_init() {}
void dos_shutdown() {}
int host_fd(u16 h) { return h < 3 ? h : -1; }
void inject_device_error(u8) {}
void flush_all() {}

}  // namespace pc::dos
