// The bytes of a file in a memory stream positioned at its start, as a reader is handed them.
#pragma once
#include "core/Streams.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

inline std::unique_ptr<TMemoryStream> StreamOfFile(const std::filesystem::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string s = bytes.str();
  auto m = std::make_unique<TMemoryStream>();
  if (!s.empty()) m->WriteBuffer(s.data(), static_cast<Int64>(s.size()));
  m->SetPosition(0);
  return m;
}
