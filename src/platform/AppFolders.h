#pragma once
// Where the program keeps its data (autosaves, saved versions, fonts) and
// its caches: one folder named after the application in the XDG data and
// cache homes (~/.local/share/Kestrova, ~/.cache/Kestrova). Qt's own
// application locations put the organisation's folder above the
// application's, which doubles the name when both are "Kestrova".

#include <QString>

namespace kestrova::AppFolders {

QString data();
QString cache();

// Moves what earlier versions kept in Qt's organisation/application folders
// into the folders above, so that no autosave, font or cached file is lost.
// An entry the new folder already holds stays where it is; the old folder
// goes once it is empty, so the move happens once.
void adoptEarlierFolders();

} // namespace kestrova::AppFolders
