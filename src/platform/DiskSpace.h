#pragma once
// How much room the disk that holds a file has left. The real answer comes from the file
// system; tests install their own so a full disk needs no full disk.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kovra {

// Bytes that an unprivileged writer can still use on the file system of the path (a file
// or a folder; for a file that does not exist yet, its folder). Empty when it cannot be told.
std::optional<std::int64_t> FreeDiskBytes(const std::string& path);

// Test hook: answers in place of the file system while set; an empty function restores it.
void SetFreeDiskResponder(std::function<std::optional<std::int64_t>(const std::string&)> responder);

}  // namespace kovra
