#pragma once

namespace pictures {

// What libtiff says about a picture. It writes its warnings and errors to the process's error
// output, a line each, past the platform's log and its decoder (a directory of 4,080 tags it did
// not know wrote 4,080 lines for one picture): they go to the decode of the picture they are
// about instead (DecodeScope::warn), which writes them as one line.
class TiffWarnings {
public:
    // Sends libtiff's warnings and errors to the decodes from now on, for the whole process.
    static void keep();
};

}  // namespace pictures
