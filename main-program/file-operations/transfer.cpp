/*
 * Copies or moves a list of items into one folder through SHFileOperationW, deciding every
 * conflict before any file is touched. PlanTransfer splits the sources into pairs with a target
 * path of their own (new names, replacements, same-folder copies under a free copy name) and a
 * plain list that the shell merges into the folder. It asks the decider about each
 * file-against-file conflict, and counts the conflicts first with CountConflicts so the decider
 * can show how many remain. TransferFiles drops sources that have vanished, builds the plan, and
 * checks every path, including paths inside folders, against the shell's length limit. It then
 * runs one operation for the pairs and one for the plain list.
 */
#include "main-program/file-operations/transfer.h"

#include <shellapi.h>

#include <algorithm>
#include <map>

#include "common/app_identity.h"
#include "common/file_checks.h"
#include "common/handles.h"
#include "main-program/file-operations/copy_name.h"
#include "main-program/file-operations/path_list.h"

namespace {

// Pairs need FOF_MULTIDESTFILES because each source has its own destination, and
// FOF_NOCONFIRMATION because replacements were already agreed in the plan. The plain list lacks
// FOF_NOCONFIRMATION, so the shell asks its own questions for merges.
constexpr FILEOP_FLAGS kPairFlags = FOF_MULTIDESTFILES | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOCONFIRMMKDIR;
constexpr FILEOP_FLAGS kPlainFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMMKDIR;
static_assert(kPairFlags == 0x251 && kPlainFlags == 0x240);

constexpr int kSkip = static_cast<int>(ReplaceChoice::Skip);
constexpr int kReplace = static_cast<int>(ReplaceChoice::Replace);
constexpr int kSkipAll = static_cast<int>(ReplaceChoice::SkipAll);
constexpr int kReplaceAll = static_cast<int>(ReplaceChoice::ReplaceAll);
constexpr int kCancel = static_cast<int>(ReplaceChoice::Cancel);

// Upper-cases with CharUpperBuffW, so names that differ only in case map to one key.
std::wstring Upper(const std::wstring& s) {
    std::wstring u = s;
    if (!u.empty()) CharUpperBuffW(u.data(), static_cast<DWORD>(u.size()));
    return u;
}

enum class Kind { Missing, File, Folder };

// A path whose attributes cannot be read counts as missing, whatever the reason.
Kind KindOf(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return Kind::Missing;
    return (a & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder : Kind::File;
}

// Success needs both a zero return and no aborted part, so a cancel in the shell's own progress or
// confirmation dialogs counts as failure.
bool RunShellOperation(HWND owner, UINT function, const std::vector<std::wstring>& from,
                       const std::vector<std::wstring>& to, FILEOP_FLAGS flags) {
    std::vector<wchar_t> fromList = BuildPathList(from);
    std::vector<wchar_t> toList = BuildPathList(to);
    SHFILEOPSTRUCTW op{};
    op.hwnd = owner;
    op.wFunc = function;
    op.pFrom = fromList.data();
    op.pTo = toList.data();
    op.fFlags = flags;
    return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

void Warn(HWND owner, const std::wstring& text) { MessageBoxW(owner, text.c_str(), kProgramName, MB_OK | MB_ICONWARNING); }

}  // namespace

// Walks the sources in the same order as PlanTransfer. A name seen for the first time is checked
// against the target folder; a repeated name is checked against the kind its earlier source
// claimed. Example: a\x.txt and b\x.txt into an empty folder count 1, since the second meets the
// first. If x.txt is already in the folder, they count 2.
int CountConflicts(const std::vector<std::wstring>& sources, const std::wstring& target) {
    int count = 0;
    std::map<std::wstring, Kind> claimed;  // upper-cased names taken by earlier sources
    for (const std::wstring& source : sources) {
        if (SamePath(ParentFolderOf(source), target)) continue;
        const Kind kind = KindOf(source);
        if (kind == Kind::Missing) continue;
        const std::wstring name = ItemNameOf(source);
        const auto earlier = claimed.find(Upper(name));
        const Kind there = earlier != claimed.end() ? earlier->second : KindOf(JoinFolder(target, name));
        if (kind == Kind::File && there == Kind::File) ++count;
        // Only the first source of a name is recorded, so a later folder with the same name does
        // not turn an earlier file into a folder.
        if (earlier == claimed.end()) claimed[Upper(name)] = kind;
    }
    return count;
}

TransferPlan PlanTransfer(HWND owner, const std::vector<std::wstring>& sources, const std::wstring& target, bool move,
                          const ReplaceDecider& decide) {
    TransferPlan plan;
    // remaining counts down as conflicts are met, so the decider sees how many are left, the
    // current one included.
    int remaining = CountConflicts(sources, target);
    int forAll = -1;  // kSkip or kReplace once a for-all answer was given
    // Upper-cased names this transfer puts into the target folder, with the pair that does it
    // (or -1 for a plain entry and for a name that stays in place).
    std::map<std::wstring, int> claimed;
    auto claim = [&](const std::wstring& name, int pair) { claimed[Upper(name)] = pair; };

    for (const std::wstring& source : sources) {
        const Kind kind = KindOf(source);
        if (kind == Kind::Missing) continue;
        const bool isFolder = kind == Kind::Folder;
        const std::wstring name = ItemNameOf(source);
        // A source that already lies in the target folder. A move leaves it in place and only
        // reports its name. A copy goes to a free copy name that is neither on disk nor claimed
        // earlier in this plan.
        if (SamePath(ParentFolderOf(source), target)) {
            if (move) {
                plan.names.push_back(name);
                claim(name, -1);
                continue;
            }
            const std::wstring copyName = FreeCopyName(name, isFolder, [&](const std::wstring& candidate) {
                return claimed.count(Upper(candidate)) > 0 || PathExists(JoinFolder(target, candidate));
            });
            // When no free name is found, the source is left out without a message.
            if (copyName.empty()) continue;
            plan.pairFrom.push_back(source);
            plan.pairTo.push_back(JoinFolder(target, copyName));
            plan.names.push_back(copyName);
            claim(copyName, static_cast<int>(plan.pairFrom.size()) - 1);
            continue;
        }

        const std::wstring targetPath = JoinFolder(target, name);
        const auto earlier = claimed.find(Upper(name));
        // takenHere means an earlier pair writes this name, so the kind that counts is the earlier
        // source's, because that is what will be there. A claim of -1 marks a plain or in-place
        // entry.
        const bool takenHere = earlier != claimed.end() && earlier->second >= 0;
        Kind there = takenHere ? KindOf(plan.pairFrom[static_cast<size_t>(earlier->second)]) : KindOf(targetPath);
        // A name already merged into the folder by the shell is a folder there.
        if (!takenHere && earlier != claimed.end() && there == Kind::Missing) there = Kind::Folder;
        // Nothing is there yet: a pair that keeps the same name.
        if (there == Kind::Missing) {
            plan.pairFrom.push_back(source);
            plan.pairTo.push_back(targetPath);
            plan.names.push_back(name);
            claim(name, static_cast<int>(plan.pairFrom.size()) - 1);
            continue;
        }
        // A folder on either side goes to the plain list, so the shell merges folders with its own
        // prompts and the decider is not asked. Only a first claim is recorded, so an existing
        // pair index is kept.
        if (isFolder || there == Kind::Folder) {
            plan.plain.push_back(source);
            plan.names.push_back(name);
            if (earlier == claimed.end()) claim(name, -1);
            continue;
        }
        // File against file: ask, unless a for-all answer was given.
        int answer = forAll;
        if (answer < 0) {
            const std::wstring existing = takenHere ? plan.pairFrom[static_cast<size_t>(earlier->second)] : targetPath;
            // remaining is passed as at least 1, so the decider never sees zero. Without a
            // decider, the conflict cancels the whole plan. SkipAll and ReplaceAll become plain
            // Skip and Replace and are kept in forAll, so later conflicts are not asked.
            answer = decide ? decide(owner, existing, source, std::max(remaining, 1)) : kCancel;
            if (answer == kSkipAll) forAll = answer = kSkip;
            if (answer == kReplaceAll) forAll = answer = kReplace;
            // Any other answer, whether Cancel or out of range, returns a cancelled plan, and
            // TransferFiles then touches nothing.
            if (answer != kSkip && answer != kReplace) {
                plan.cancelled = true;
                return plan;
            }
        }
        remaining = std::max(remaining - 1, 0);
        if (answer == kSkip) continue;
        if (takenHere) {
            // The earlier source of the same name stays where it is: two sources never write the
            // same target, so a move can never lose one of them.
            const size_t i = static_cast<size_t>(earlier->second);
            plan.pairFrom[i] = source;
            continue;
        }
        // Replacing a file already in the folder: a pair to the same path, which kPairFlags lets
        // overwrite without a question.
        plan.pairFrom.push_back(source);
        plan.pairTo.push_back(targetPath);
        plan.names.push_back(name);
        claim(name, static_cast<int>(plan.pairFrom.size()) - 1);
    }
    return plan;
}

// Walks depth-first over a stack of (source, destination) folder pairs and returns the first
// source path whose source or destination form exceeds kShellPathLimit. The limit on entries
// applies across all folders together: with the default 200000, the walk answers empty after the
// 200000th entry, so a huge folder is not walked to the end. A folder that cannot be listed is
// passed over.
std::wstring FirstPathTooLongInside(const std::wstring& folder, const std::wstring& to, size_t entryLimit) {
    struct Pending {
        std::wstring from;
        std::wstring to;
    };
    std::vector<Pending> pending{{folder, to}};
    size_t seen = 0;
    while (!pending.empty()) {
        const Pending here = std::move(pending.back());
        pending.pop_back();
        if (here.from.size() > kShellPathLimit) return here.from;
        WIN32_FIND_DATAW data;
        ScopedFindHandle find(FindFirstFileExW(JoinFolder(here.from, L"*").c_str(), FindExInfoBasic, &data,
                                               FindExSearchNameMatch, nullptr, 0));
        if (!find) continue;
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            if (++seen > entryLimit) return {};
            const std::wstring from = JoinFolder(here.from, name);
            const std::wstring into = JoinFolder(here.to, name);
            if (from.size() > kShellPathLimit || into.size() > kShellPathLimit) return from;
            // A link to a folder is copied as a link: its target is not walked.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                pending.push_back({from, into});
            }
        } while (FindNextFileW(find.get(), &data));
    }
    return {};
}

bool TransferFiles(HWND owner, const std::vector<std::wstring>& sources, const std::wstring& target, bool move,
                   std::vector<std::wstring>* names, const ReplaceDecider& decide) {
    // names is cleared first, so every failure leaves it empty.
    if (names) names->clear();
    if (sources.empty() || target.empty()) return false;
    if (!IsFolder(target)) {
        Warn(owner, L"Папка «" + target + L"» не найдена. Возможно, её удалили или переименовали.");
        return false;
    }
    // Sources that vanished since they were chosen are dropped. Only when all of them are gone is
    // there a warning, which names the first one.
    std::vector<std::wstring> present;
    for (const std::wstring& source : sources) {
        if (PathExists(source)) present.push_back(source);
    }
    if (present.empty()) {
        Warn(owner, L"Файл «" + ItemNameOf(sources.front()) +
                        L"» не найден. Возможно, его уже удалили или переместили.");
        return false;
    }
    TransferPlan plan = PlanTransfer(owner, present, target, move, decide);
    if (plan.cancelled) return false;

    // Collects every top-level path on both sides: pair sources and pair targets, and for each
    // plain entry the source and the place it lands under its own name.
    std::vector<std::wstring> checked = plan.pairFrom;
    checked.insert(checked.end(), plan.pairTo.begin(), plan.pairTo.end());
    for (const std::wstring& source : plan.plain) {
        checked.push_back(source);
        checked.push_back(JoinFolder(target, ItemNameOf(source)));
    }
    std::wstring tooLong = FirstPathTooLong(checked);
    // Folders carry their contents along: a file deep inside may not fit where it goes.
    for (size_t i = 0; tooLong.empty() && i < plan.pairFrom.size(); ++i) {
        if (IsFolder(plan.pairFrom[i])) tooLong = FirstPathTooLongInside(plan.pairFrom[i], plan.pairTo[i]);
    }
    for (size_t i = 0; tooLong.empty() && i < plan.plain.size(); ++i) {
        tooLong = FirstPathTooLongInside(plan.plain[i], JoinFolder(target, ItemNameOf(plan.plain[i])));
    }
    if (!tooLong.empty()) {
        Warn(owner, PathTooLongMessage(tooLong));
        return false;
    }

    // names is filled before the operations run, so it holds the planned names even when an
    // operation then fails.
    if (names) *names = plan.names;
    const UINT function = move ? FO_MOVE : FO_COPY;
    // Pairs run first, then the plain list goes into the folder. A failed pair operation returns
    // before the plain list runs.
    if (!plan.pairFrom.empty() && !RunShellOperation(owner, function, plan.pairFrom, plan.pairTo, kPairFlags)) {
        return false;
    }
    if (!plan.plain.empty() && !RunShellOperation(owner, function, plan.plain, {target}, kPlainFlags)) return false;
    // A plan with nothing to do, for example when every conflict was skipped, returns false
    // although nothing failed.
    return !plan.pairFrom.empty() || !plan.plain.empty();
}
