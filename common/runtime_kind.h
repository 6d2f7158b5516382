#pragma once
// Which Windows the program runs on, for the few places where the compatibility runtime it is
// tested under lacks a feature and a small fallback stands in (see the README's runtime notes).

// True under the compatibility runtime (its ntdll exports "wine_get_version"); asked once.
bool RunningUnderCompatibilityRuntime();
