#pragma once
// The one way every writer of whole files puts a new file in place and
// follows a link to the file it names.
#include <QString>

namespace fileplace {

// Moves the complete file `from` to `to` only while nothing of that name
// exists: checking and taking the name is one step, so two writers at the
// same moment never replace each other. 0, or the system's error (EEXIST:
// the name is taken). Tries a rename that refuses to replace, then a hard
// link, then an empty placeholder claimed exclusively, in that order, for
// file systems without the first or the first two.
int PlaceAsNew(const QString& from, const QString& to);

// The file that path names at the end of its whole chain of links; it need
// not exist yet (a dangling link names the file to create). path itself
// when it is no link. Empty, with the system's error in *error, for a loop.
QString EndOfLinks(const QString& path, int* error = nullptr);

}  // namespace fileplace
