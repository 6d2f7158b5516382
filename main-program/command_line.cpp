#include "main-program/command_line.h"

#include <array>
#include <utility>

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::wstring ExtractArgument(std::wstring_view line) {
    size_t i = 0;
    // The program name: quoted up to the next quote, else up to the first blank.
    if (!line.empty() && line[0] == L'"') {
        size_t close = line.find(L'"', 1);
        i = close == std::wstring_view::npos ? line.size() : close + 1;
    } else {
        while (i < line.size() && !IsBlank(line[i])) ++i;
    }
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) return {};

    if (line[i] == L'"') {
        size_t close = line.find(L'"', i + 1);
        size_t end = close == std::wstring_view::npos ? line.size() : close;
        return std::wstring(line.substr(i + 1, end - i - 1));
    }
    // Unquoted: the rest of the line, so a path with spaces arrives whole.
    size_t end = line.size();
    while (end > i && IsBlank(line[end - 1])) --end;
    return std::wstring(line.substr(i, end - i));
}

StartAction ClassifyArgument(std::wstring_view argument) {
    if (argument.empty()) return StartAction::None;
    static const std::array<std::pair<std::wstring_view, StartAction>, 8> kSwitches = {{
        {L"--register", StartAction::Register},
        {L"/register", StartAction::Register},
        {L"--unregister", StartAction::Unregister},
        {L"/unregister", StartAction::Unregister},
        {L"--edit-verb", StartAction::AddEditVerbs},
        {L"/edit-verb", StartAction::AddEditVerbs},
        {L"--no-edit-verb", StartAction::RemoveEditVerbs},
        {L"/no-edit-verb", StartAction::RemoveEditVerbs},
    }};
    for (const auto& [text, action] : kSwitches) {
        if (argument == text) return action;
    }
    // Unknown dash switches end the program quietly; a slash that is no switch starts a path.
    if (argument[0] == L'-') return StartAction::UnknownSwitch;
    return StartAction::Path;
}
