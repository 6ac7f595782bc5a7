// Multimedia-timer shaped timers. They run on the event loop of the thread
// that set them (never on a timer thread of their own), so a timer callback
// never runs at the same time as that thread's socket events.
#pragma once
#include <cstdint>

namespace asyncsock {

class EventLoop;

constexpr unsigned TIME_ONESHOT = 0x0000;
constexpr unsigned TIME_PERIODIC = 0x0001;
constexpr unsigned TIMERR_NOERROR = 0;
constexpr unsigned MMSYSERR_INVALPARAM = 11;

// id, message (always 0), the user value, two unused values.
using LPTIMECALLBACK = void (*)(unsigned id, unsigned msg, std::uintptr_t user, std::uintptr_t dw1,
                                std::uintptr_t dw2);

// Starts a timer on the calling thread's loop; 0 when callback is null.
// The resolution is accepted and ignored.
unsigned timeSetEvent(unsigned delay_ms, unsigned resolution, LPTIMECALLBACK callback,
                      std::uintptr_t user, unsigned flags);
// The same on a given loop.
unsigned timeSetEventOn(EventLoop& loop, unsigned delay_ms, unsigned resolution,
                        LPTIMECALLBACK callback, std::uintptr_t user, unsigned flags);
// Kills a timer of any loop: TIMERR_NOERROR, or MMSYSERR_INVALPARAM for an
// unknown (or already finished one-shot) id.
unsigned timeKillEvent(unsigned id);

// The clocks, through the clock seam: monotonic milliseconds (wrapping
// 32-bit, like a tick count) and whole wall-clock seconds since 1970.
std::uint32_t GetTickCount();
std::int64_t Time32();

}  // namespace asyncsock
