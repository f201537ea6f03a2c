#pragma once
// Which soundfont the built-in drum synth loads: the Soundfont setting when it names one, else
// the system's General MIDI soundfont (the Debian packages fluid-soundfont-gm, then
// timgm6mb-soundfont).

#include <string>

namespace veldo {

inline constexpr char kSystemSoundfont[] = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
inline constexpr char kSmallSystemSoundfont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// `setting` when not empty (whether or not the file is there: loading it says what is wrong);
// else the first system soundfont that exists; else the one the main package installs, so that
// the message names it.
std::string ChooseSoundfont(const std::string& setting);

}  // namespace veldo
