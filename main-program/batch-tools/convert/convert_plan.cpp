#include "main-program/batch-tools/convert/convert_plan.h"

#include "common/file_checks.h"
#include "common/path_text.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <utility>

namespace {

// A set of files that answers "is this file one of them, other than number `except`" in about
// logarithmic time, with the meaning of Same: by identity when both sides have one, else by path.
class FileSet {
public:
    void Add(const FileKey& key, size_t number) {
        if (key.hasIdentity) byIdentity_.emplace(std::make_pair(key.volume, key.index), number);
        byPath_.emplace(key.fullPath, Entry{number, key.hasIdentity});
    }

    bool Holds(const FileKey& key, size_t except) const {
        if (key.hasIdentity) {
            const auto [from, to] = byIdentity_.equal_range(std::make_pair(key.volume, key.index));
            for (auto it = from; it != to; ++it) {
                if (it->second != except) return true;
            }
        }
        const auto [from, to] = byPath_.equal_range(key.fullPath);
        for (auto it = from; it != to; ++it) {
            // Both with an identity were compared above; a path decides only when one side has none.
            if (it->second.number != except && !(key.hasIdentity && it->second.hasIdentity)) return true;
        }
        return false;
    }

private:
    struct Entry {
        size_t number;
        bool hasIdentity;
    };
    std::multimap<std::pair<DWORD, uint64_t>, size_t> byIdentity_;
    std::multimap<std::wstring, Entry> byPath_;
};

constexpr size_t kNone = static_cast<size_t>(-1);

}  // namespace

std::wstring ConvertTargetPath(const std::wstring& source, const ConvertOptions& options) {
    const std::wstring name = FileNameOf(source);
    const size_t dot = name.rfind(L'.');
    std::wstring targetName = dot == std::wstring::npos ? name : name.substr(0, dot);
    targetName += options.suffix;
    targetName += options.format == 1 ? L".png" : L".jpg";
    return JoinPath(options.sameFolder ? FolderOf(source) : options.outputFolder, targetName);
}


std::vector<PlannedFile> PlanConversion(const std::vector<std::wstring>& sources, const ConvertOptions& options) {
    std::vector<FileKey> sourceKeys;
    sourceKeys.reserve(sources.size());
    FileSet sourceSet;
    for (size_t i = 0; i < sources.size(); ++i) {
        sourceKeys.push_back(FileKeyOf(sources[i]));
        sourceSet.Add(sourceKeys.back(), i);
    }

    std::vector<PlannedFile> plan;
    plan.reserve(sources.size());
    FileSet claimed;  // the targets of the files planned so far to be written
    for (size_t i = 0; i < sources.size(); ++i) {
        PlannedFile file{sources[i], ConvertTargetPath(sources[i], options), PlannedAction::Convert};
        const FileKey target = FileKeyOf(file.target);
        if (SameFileKey(target, sourceKeys[i])) {
            file.action = PlannedAction::InPlace;
        } else if (sourceSet.Holds(target, i)) {
            file.action = PlannedAction::Clash;
        }
        if (file.action != PlannedAction::Clash && claimed.Holds(target, kNone)) file.action = PlannedAction::Clash;
        if (file.action != PlannedAction::Clash) claimed.Add(target, i);
        plan.push_back(std::move(file));
    }
    return plan;
}
