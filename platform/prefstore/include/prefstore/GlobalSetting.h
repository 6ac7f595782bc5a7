// The settings object of the strategy framework: boolean and number values
// kept in memory under text keys for the life of the object.
#pragma once
#include <map>
#include <mutex>
#include <string>

namespace Zelv::Config {

// Every operation is guarded by the object's mutex, so settings may be read
// and written from any thread. A boolean and a number setting of the same key
// are separate values.
class CGlobalSetting {
 public:
  CGlobalSetting();
  CGlobalSetting(const CGlobalSetting&) = delete;
  CGlobalSetting& operator=(const CGlobalSetting&) = delete;
  virtual ~CGlobalSetting();

  // Stores the value under the key, replacing what it held.
  void SetBoolSetting(const std::string& key, bool value);
  void SetNumberSetting(const std::string& key, double value);

  // True when the key holds a value of that kind; the value is filled only
  // then and left untouched otherwise.
  bool GetBoolSetting(const std::string& key, bool& value) const;
  bool GetNumberSetting(const std::string& key, double& value) const;

 private:
  mutable std::mutex m_mutex;
  std::map<std::string, bool> m_bools;
  std::map<std::string, double> m_numbers;
};

}  // namespace Zelv::Config
