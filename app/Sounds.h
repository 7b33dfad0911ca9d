#pragma once
// `huddle sounds --out DIR`: writes every sound the game makes as a WAV file (16-bit mono,
// 44.1 kHz), one per sound, named after it ("pop.wav", "blast_bomb.wav", ...), and prints each
// one's length, peak and loudness.
#include <ostream>
#include <string>

int WriteSounds(const std::string& folder, std::ostream& out);
