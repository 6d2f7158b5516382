#pragma once
// Copying and moving a list of files and folders into a folder through the shell, with the
// program's own handling of name conflicts and of copies into the folder they lie in.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// The answers to "a file of this name is already there" (the replace dialog's answers 0..4).
enum class ReplaceChoice : int {
    Skip = 0,        // keep the existing file, leave this source out
    Replace = 1,     // overwrite the existing file
    SkipAll = 2,     // skip this and every further conflict without asking
    ReplaceAll = 3,  // replace this and every further conflict without asking
    Cancel = 4,      // end the whole transfer, touching nothing
};

// Asks what to do with one conflict: the file in the way, the incoming file and how many
// conflicts remain (this one included, at least 1). Answers a ReplaceChoice as int; anything else
// counts as cancel. ShowReplaceDialog has exactly this form and is passed as it is.
using ReplaceDecider =
    std::function<int(HWND owner, const std::wstring& existing, const std::wstring& incoming, int remaining)>;

// What the transfer will do, worked out before anything is touched.
struct TransferPlan {
    std::vector<std::wstring> pairFrom;  // sources with a target path of their own
    std::vector<std::wstring> pairTo;    // their target paths, one for each
    std::vector<std::wstring> plain;     // sources merged into the target folder by the shell
    std::vector<std::wstring> names;     // the names that end up in the target folder
    bool cancelled = false;              // the decider answered cancel
};

// How many sources meet a file of their name: one already in the target folder, or one that an
// earlier source of the same transfer takes there (sources from two folders with the same name).
// Only file against file counts; sources already in the target folder never do.
int CountConflicts(const std::vector<std::wstring>& sources, const std::wstring& target);

// The first entry inside a folder, at any depth, whose path is too long for the shell's file
// operations, or would be once the folder lies at `to`; empty when everything fits. Stops looking
// (and answers empty) after `entryLimit` entries; a folder that cannot be read counts as empty.
std::wstring FirstPathTooLongInside(const std::wstring& folder, const std::wstring& to,
                                    size_t entryLimit = 200000);

// Works out the transfer, asking the decider for each conflict (the answers for all are kept).
// A source that no longer exists is left out. Touches no file.
TransferPlan PlanTransfer(HWND owner, const std::vector<std::wstring>& sources, const std::wstring& target, bool move,
                          const ReplaceDecider& decide);

// Copies (or moves) the sources into the target folder: conflicts through the decider, a copy
// into its own folder under a "-copy" name, one shell operation for the pairs (0x251) and one for
// the plain list (0x240). True when the operations that ran succeeded and there was something to
// do; `names` (optional) gets the names that ended up in the target folder in either case. A
// cancel, a vanished target folder or a path too long for the shell fails before any file is
// touched (the last two with a message).
bool TransferFiles(HWND owner, const std::vector<std::wstring>& sources, const std::wstring& target, bool move,
                   std::vector<std::wstring>* names, const ReplaceDecider& decide);
