// The places the folder chooser offers above its tree besides the home
// folder and the current one: the mounted shares and the user's
// bookmarks, as desktop choosers show them. Paths are bytes, as the
// system names them.
//
// Threads: FindPlaces touches the file system and runs on a thread of its
// own; the rest is plain text work, safe anywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qt {

struct Place {
  std::string path;   // the folder's bytes
  std::string label;  // UTF-8, or empty: the folder's name is shown
};

// The mount points of network and FUSE file systems in `mounts`, a text
// in the form of /proc/self/mounts (octal escapes such as \040 decoded).
std::vector<Place> SharesFromMounts(std::string_view mounts);

// The local folders of a GTK bookmarks file: "file://" URIs, percent-encoded
// bytes decoded, each with the label written after it, if any.
std::vector<Place> PlacesFromBookmarks(std::string_view bookmarks);

// The mounted shares (the folders in /media, /run/media/`user` and /mnt,
// and the network and FUSE mounts) and then the bookmarks of
// `config_home`/gtk-3.0/bookmarks, each folder once.
std::vector<Place> FindPlaces(const std::string& user, const std::string& config_home);

}  // namespace qt
