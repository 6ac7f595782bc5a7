/*
 * Setters insert or overwrite an entry in one of two maps and getters copy values out, all under
 * one mutex.
 */
#include "prefstore/GlobalSetting.h"

namespace Zelv::Config {

CGlobalSetting::CGlobalSetting() = default;
CGlobalSetting::~CGlobalSetting() = default;

void CGlobalSetting::SetBoolSetting(const std::string& key, bool value) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bools[key] = value;
}

void CGlobalSetting::SetNumberSetting(const std::string& key, double value) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_numbers[key] = value;
}

bool CGlobalSetting::GetBoolSetting(const std::string& key, bool& value) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Uses find because operator[] inserts missing keys and so cannot be called on a map that is
  // const here.
  auto it = m_bools.find(key);
  if (it == m_bools.end()) return false;
  value = it->second;
  return true;
}

bool CGlobalSetting::GetNumberSetting(const std::string& key, double& value) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_numbers.find(key);
  if (it == m_numbers.end()) return false;
  // Copied while the lock is still held, so a concurrent setter cannot change the number mid-read.
  value = it->second;
  return true;
}

}  // namespace Zelv::Config
