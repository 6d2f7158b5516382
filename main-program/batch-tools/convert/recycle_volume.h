#pragma once
// Whether a file's volume has a Recycle Bin, asked before a converted source is deleted: where
// there is none, deleting would be for ever, so the source is kept instead.
//
// The rule is kept simple on purpose: only a fixed local drive counts (GetDriveTypeW of the
// volume's root gives DRIVE_FIXED). Removable media, network shares, CD/DVD, RAM disks and
// volumes whose type cannot be told have no Recycle Bin of their own, or one that cannot be relied
// on, so their sources stay. (Under the test runtime both C: and Z:, the host's root, are fixed.)
#include <string>

bool VolumeHasRecycleBin(const std::wstring& path);
