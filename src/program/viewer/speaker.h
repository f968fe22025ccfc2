// The viewer's speaker sounds: a click burst before every typed byte and a
// low beep before every line feed.
#pragma once

#include <cstdint>

// Starts a square wave of timer channel 2 at freq_hz, raised to 19 Hz when
// lower (the largest divisor that fits 16 bits), and returns at once.
void ToneOn(int32_t freq_hz);

// Clears the gate and data bits of port 61h: the speaker is silent.
void ToneOff();

// Flips the speaker's data bit 2 * `flip_pairs` times, each flip followed
// by an empty counting loop of `delay_loop_count` iterations. Bit 1 ends
// as it was read.
void ClickBurst(int16_t delay_loop_count, int16_t flip_pairs);

// 19 Hz for PauseSeconds(0.03), then silence.
void LineFeedBeep();
