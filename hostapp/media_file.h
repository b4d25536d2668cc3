// The media registration file as the tax bureau hands it out: a zip archive
// enciphered with the host's file cipher, holding the update list, the rule files,
// the enterprise files and the enterprise archive "qyjbxx.zip" (itself zipped and
// enciphered under the same key). The sample host makes one from plain files and
// moves one from one key to another.
#pragma once

#include <string>
#include <vector>

namespace vvhost {

// Writes the media file out under key from entries, in order: "NAME=PATH,PATH..."
// makes the files named (a folder: its regular files by name) an archive entry
// NAME, zipped and enciphered; any other entry is a file taken as it is under its
// own name. False with the reason
// in error; out is then not written.
bool MakeMediaFile(const std::string& out, const std::vector<std::string>& entries, const std::string& key,
                   std::string& error);

// Writes src, a media file under fromKey, to dst under toKey, its inner archives
// (".zip" entries that decipher under fromKey) enciphered anew. False with the
// reason in error.
bool RekeyMediaFile(const std::string& src, const std::string& fromKey, const std::string& dst,
                    const std::string& toKey, std::string& error);

// The sample media file the build makes (under the build's key), and that key.
std::string SampleMediaFile();
std::string SampleMediaKey();

}  // namespace vvhost
