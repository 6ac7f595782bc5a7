// The small descriptors of the strategy world: the description a strategy
// module fills in, one named strategy parameter, and the empty task and risk
// objects a session accepts.
#pragma once
#include <string>

namespace Zelv::Plotwork {

// Filled by a strategy module's "_StrategyInfo@4" entry.
class CStrategyInfo {
 public:
  CStrategyInfo() = default;
  CStrategyInfo(const CStrategyInfo&) = default;
  CStrategyInfo& operator=(const CStrategyInfo&) = default;
  virtual ~CStrategyInfo();

  std::string m_strName;   // the module's strategy name
  std::string m_strText1;  // free texts, read by no framework component
  std::string m_strText2;
  std::string m_strText3;
};

// One named parameter of a strategy (CStrategyBase::AddParameter); the
// strategy owns it.
class CStrategyParameterInfo {
 public:
  CStrategyParameterInfo() = default;
  CStrategyParameterInfo(const CStrategyParameterInfo&) = default;
  CStrategyParameterInfo& operator=(const CStrategyParameterInfo&) = default;
  virtual ~CStrategyParameterInfo();

  std::string m_strName;         // its key in the strategy's parameter map
  std::string m_strDescription;
  int m_nType = -1;              // chosen by the strategy
  void* m_pValue = nullptr;      // lent: the strategy's variable
};

class CTask {
 public:
  CTask() = default;
  CTask(const CTask&) = default;
  CTask& operator=(const CTask&) = default;
  virtual ~CTask();
};

class CRisk {
 public:
  CRisk() = default;
  CRisk(const CRisk&) = default;
  CRisk& operator=(const CRisk&) = default;
  virtual ~CRisk();
};

}  // namespace Zelv::Plotwork
