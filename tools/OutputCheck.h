// The guard against careless output paths: the WAV file must not replace the MIDI file it is
// rendered from, nor any file inside the bundle being played. Files are compared by device and
// inode, so links and other spellings of a path are caught too. Tool thread, before rendering.
#pragma once

#include <string>

namespace orvtools
{

// False with a message when the output is the input file (input may be empty: the demo) or
// lies inside the bundle directory.
bool CheckOutputPath(const std::string& output, const std::string& input, const std::string& bundle,
                     std::string* error);

}  // namespace orvtools
