#pragma once
// The song player's schedule as pure functions: one pass per step, built from the pattern file
// the step names, at the program tempo, with the pattern channel. A step plays for its own
// section length L (of Main A, of the fill, or of Main B, as its kind says) and ends at
// L x 192 x ms per tick + 0.5, cut toward zero; the next step starts one millisecond later.
// A fill repeats its tick-0 notes at the end of the step, so that the downbeat that follows a
// fill sounds even though the next step starts with its own notes.

#include <string>

#include "common/Status.h"
#include "pattern/CPtnFile.h"
#include "player/Schedule.h"
#include "song/Song.h"

namespace veldo {

// 60000 / (tempo x 192) in double precision: the song player's own form of ms per tick (the
// last bit can differ from MsPerTick, and with it a rounded millisecond).
double SongMsPerTick(int tempo);

// The millisecond of tick `tick` of a step: tick x ms per tick + 0.5, cut toward zero.
std::int64_t SongTickMs(std::uint32_t tick, double msPerTick);

// The pattern section (0 Main A, 1 A Fill, 2 Main B, 3 B Fill) that gives a step of this kind
// its length.
int SongStepLengthSection(StepKind kind);

// The pass of one step from its parsed pattern file: index `index`, elapsed counts 0 to the
// step's end. Only note-ons are sent; one whose two data bytes are both 0 is not sent. Every
// note goes out on the settings' channel, whatever channel the file's events carry.
Pass BuildSongStepPass(const CPtnFile& pattern, const SongStep& step, int index,
                       const PlaySettings& settings);

// Every pattern file of the song in `folder` (ending in '/'): Ok when all exist, else "Some ptn
// files not found in current setting folder" + "\nPlease reset the ptn folder for playing
// songs".
Status CheckSongPatternFiles(const Song& song, const std::string& folder);

// The run a start plays: no opening or closing messages, one pass per step (passes[i].index
// is i), the note-off grid of the tempo. Refused as CheckSongPatternFiles refuses, and with
// "This is an incorrect format file: " + its name for a pattern file without the "PTSH" mark
// or shorter than its counts announce. The note table of `settings` turns pads into notes.
// A song without steps gives a plan without passes.
Status BuildSongRunPlan(const Song& song, const std::string& folder, const PlaySettings& settings,
                        RunPlan& plan);

// The plan's passes `times` times over (at least once), renumbered 0, 1, 2, ...: a song played
// with loop on for that many passes through it, as the command line plays and exports it.
RunPlan RepeatPlan(const RunPlan& plan, int times);

}  // namespace veldo
