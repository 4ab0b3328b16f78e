// WAV files of 16-bit PCM, one or two channels: what the samples tool writes and the native audio reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "src/audio/render.h"

namespace audio {

// The file's audio, or null with `error` set ("<where>: <what>; <hint>").
std::optional<Pcm> readWav(std::string_view bytes, std::string* error = nullptr);
std::string writeWav(const Pcm& pcm);  // samples clipped to -1..1

}  // namespace audio
