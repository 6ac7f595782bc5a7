// zelv-sanitize: asan tsan
// Strategy modules: loading libraries by absolute path and finding their entry
// points, files that are no module, the module list, and scenarios made by a
// module's entry points outliving the module.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Plotwork/Strategy/Scenario.h"
#include "Plotwork/Strategy/StrategyModule.h"
#include "PlotworkTestSupport.h"
#include "TestTemp.h"
#include "wincompat/AssertRecorder.h"
#include "wincompat/Sys.h"

namespace {

using namespace Zelv::Plotwork;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// The loader's texts are UTF-8, whatever this file's narrow literals are.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class ModuleLoaderTest : public plotwork_test::FrameworkFixture {
 protected:
  void SetUp() override { MakeFramework(2); }
  void TearDown() override {
    manager_.FreeAll();
    FrameworkFixture::TearDown();
  }
  CCPPStrategyModule* Load(const std::string& path) { return manager_.LoadCPPStrategy(path); }
  // The log lines (message 90) that contain the text.
  int Lines(const std::string& part) {
    int n = 0;
    for (auto& s : journal_.Get()) n += s.type == 90 && Has(s.text, part);
    return n;
  }

  testtemp::Folder temp_{"zelv-module-loader"};
  CStrategyModuleManager manager_;
  std::string textFile_ = temp_ / "not_a_module.so";
};

TEST_F(ModuleLoaderTest, EntryPointsOfEachKindOfLibrary) {
  struct Case {
    const char* path;
    bool loads;
    bool onLoad;
    std::string error;  // part of the reason when it does not load
  } cases[] = {
      {TEST_MODULE_FULL, true, true, ""},
      {TEST_MODULE_NOONLOAD, true, false, ""},
      {TEST_MODULE_NOINFO, false, false, U8(u8"不是策略模块：缺少入口 _StrategyInfo@4")},
      {"/nonexistent/strategy.so", false, false, U8(u8" 无法加载：")},
      {"", false, false, U8(u8"策略模块：没有路径")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CCPPStrategyModule* m = Load(c.path);
    ASSERT_EQ(m != nullptr, c.loads) << manager_.GetLastError();
    if (m == nullptr) {
      EXPECT_TRUE(Has(manager_.GetLastError(), c.error)) << manager_.GetLastError();
      EXPECT_TRUE(Has(manager_.GetLastError(), c.path));
      continue;
    }
    EXPECT_TRUE(manager_.GetLastError().empty());
    EXPECT_EQ(m->m_nType, 1);
    EXPECT_EQ(m->m_strPath, c.path);
    EXPECT_NE(m->m_hModule, nullptr);
    EXPECT_NE(m->m_pfnStrategyMain, nullptr);
    EXPECT_NE(m->m_pfnStrategyInfo, nullptr);
    EXPECT_EQ(m->m_pfnOnLoad != nullptr, c.onLoad);
    EXPECT_TRUE(manager_.m_lstModule.empty());  // listed only by AddModule
    EXPECT_TRUE(m->Free());
    EXPECT_FALSE(m->Free());  // no handle any more
    delete m;
  }
}

// A file that is no shared library is refused with the path and the loader's
// reason, in the answer and in the framework's log.
TEST_F(ModuleLoaderTest, ATextFileIsRefusedWithAClearError) {
  { std::ofstream(textFile_) << "this is not a strategy module\n"; }
  CStrategyModuleManager logged(fw_.get());
  EXPECT_EQ(logged.LoadCPPStrategy(textFile_), nullptr);
  const std::string error = logged.GetLastError();
  EXPECT_TRUE(Has(error, textFile_)) << error;
  EXPECT_TRUE(Has(error, U8(u8" 无法加载："))) << error;
  EXPECT_GT(error.size(), error.find(": ") + 2);  // the loader's own text follows
  EXPECT_EQ(Lines(textFile_), 1);
  EXPECT_TRUE(logged.m_lstModule.empty());
}

// A file that would not map whole (cut short, or no shared object of this
// machine) is refused before the loader maps it, with the path and the
// reason; a cut module used to end the process with SIGBUS.
TEST_F(ModuleLoaderTest, DamagedModulesAreRefusedBeforeTheyAreMapped) {
  std::string good;
  {
    std::ifstream in(TEST_MODULE_FULL, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(good.size(), 4096u);
  auto patched = [&](std::size_t offset, char value) {
    std::string b = good;
    b[offset] = value;
    return b;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"cut at 8 KB", good.substr(0, 8192), U8(u8"不完整：一个段结束于第 ")},
      {"only its header", good.substr(0, 64), U8(u8"不完整或已损坏：程序头超出文件的 64 字节")},
      {"an executable", patched(16, 2), U8(u8"不是共享库（ELF 类型 2）")},
      {"another machine", patched(18, 40), U8(u8"是为其他机器构建的（ELF 机器 40）")},
      {"32-bit", patched(4, 1), U8(u8"不是 64 位小端 ELF 文件")},
      {"empty", "", U8(u8"不是 ELF 文件")},
  };
  const std::string path = temp_ / "damaged_module.so";
  CStrategyModuleManager logged(fw_.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes; }
    EXPECT_EQ(logged.LoadCPPStrategy(path), nullptr);
    const std::string error = logged.GetLastError();
    EXPECT_EQ(error.find(U8(u8"策略模块 ") + path + U8(u8" 无法加载：") + path + ": " + c.reason), 0u) << error;
  }
  EXPECT_EQ(Lines(path), 6);
}

// A relative path is taken from the program folder, never searched for: a
// library the process has loaded under that bare name is not found.
TEST_F(ModuleLoaderTest, RelativePathsAreTakenFromTheProgramFolder) {
  const std::string dir = wincompat::ProgramDir();
  const std::string full = TEST_MODULE_FULL;
  ASSERT_EQ(full.compare(0, dir.size(), dir), 0) << full;
  CCPPStrategyModule* m = Load(full.substr(dir.size()));
  ASSERT_NE(m, nullptr) << manager_.GetLastError();
  EXPECT_EQ(m->m_strPath, full);
  manager_.AddModule(m, "full");

  EXPECT_EQ(Load("libPlotwork.so"), nullptr);
  EXPECT_TRUE(Has(manager_.GetLastError(), dir + "libPlotwork.so" + U8(u8" 无法加载"))) << manager_.GetLastError();

  // Without the program's folder a relative path is not loaded at all (the
  // working folder, here the program's, must not supply it).
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  wincompat::SetProgramLinkForTesting("/nonexistent/zelv-program-link");
  CStrategyModuleManager logged(fw_.get());
  CCPPStrategyModule* unknown = logged.LoadCPPStrategy(full.substr(dir.size()));
  const std::string error = logged.GetLastError();
  wincompat::SetProgramLinkForTesting("");
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(unknown, nullptr);
  const std::string reason =
      U8(u8" 无法加载：程序所在文件夹未知：/nonexistent/zelv-program-link 无法读取：文件或文件夹不存在");
  EXPECT_EQ(error, U8(u8"策略模块 ") + full.substr(dir.size()) + reason);
  // The log pane's line is GBK, as this file's literals.
  EXPECT_EQ(Lines("策略模块 " + full.substr(dir.size()) +
                  " 无法加载：程序所在文件夹未知：/nonexistent/zelv-program-link 无法读取：文件或文件夹不存在"),
            1);
}

TEST_F(ModuleLoaderTest, DescriptionsAndModuleKinds) {
  CCPPStrategyModule* m = Load(TEST_MODULE_FULL);
  ASSERT_NE(m, nullptr);
  CStrategyInfo* first = m->GetStrategyInfo();
  ASSERT_EQ(first, &m->m_StrategyInfo);
  EXPECT_EQ(first->m_strName, "FullModule");
  const std::string text1 = first->m_strText1;
  EXPECT_EQ(m->GetStrategyInfo(), first);  // the same object, refilled
  EXPECT_NE(first->m_strText1, text1);
  manager_.AddModule(m, "full");

  CPythonStrategyModule script;
  CStrategyModuleBase base;
  CCPPStrategyModule empty;
  EXPECT_EQ(script.m_nType, 2);
  EXPECT_EQ(base.m_nType, 0);
  EXPECT_TRUE(script.m_strName.empty());
  EXPECT_EQ(script.GetStrategyInfo(), nullptr);
  EXPECT_EQ(base.GetStrategyInfo(), nullptr);
  EXPECT_EQ(empty.GetStrategyInfo(), nullptr);
  EXPECT_FALSE(script.Free());
  EXPECT_FALSE(base.Free());
  EXPECT_FALSE(empty.Free());
}

TEST_F(ModuleLoaderTest, TheModuleList) {
  wincompat::AssertRecorder asserts;
  CCPPStrategyModule* a = Load(TEST_MODULE_FULL);
  CCPPStrategyModule* b = Load(TEST_MODULE_NOONLOAD);
  ASSERT_TRUE(a && b);
  auto* script = new CPythonStrategyModule;
  EXPECT_FALSE(manager_.AddModule(nullptr, "x"));
  EXPECT_TRUE(manager_.AddModule(a, "first"));
  EXPECT_TRUE(manager_.AddModule(b, "group"));
  EXPECT_TRUE(manager_.AddModule(script, "group"));
  EXPECT_TRUE(manager_.AddModule(a, "group"));  // listed once, renamed
  EXPECT_EQ(manager_.m_lstModule, (std::list<CStrategyModuleBase*>{a, b, script}));
  for (CStrategyModuleBase* m : manager_.m_lstModule) EXPECT_EQ(m->m_strName, "group");

  EXPECT_FALSE(manager_.FreeStrategy(nullptr));
  EXPECT_TRUE(manager_.FreeStrategy(b));
  EXPECT_EQ(manager_.m_lstModule, (std::list<CStrategyModuleBase*>{a, script}));
  EXPECT_EQ(asserts.count(), 0u);

  // A module that is not listed is still freed (the leak check sees it).
  CCPPStrategyModule* stray = Load(TEST_MODULE_FULL);
  ASSERT_NE(stray, nullptr);
  EXPECT_TRUE(manager_.FreeStrategy(stray));
  EXPECT_TRUE(asserts.saw("false"));
  EXPECT_EQ(manager_.m_lstModule.size(), 2u);

  manager_.m_lstModule.push_back(nullptr);
  manager_.FreeAll();
  EXPECT_TRUE(manager_.m_lstModule.empty());
  EXPECT_EQ(asserts.count(), 2u);
}

// The strategy manager's calls: OnLoad gives an instance its scenario,
// StrategyMain starts it, and starts it again after it stopped. The scenario
// and its strategy, made by the module's code, keep working and are deleted
// after the module was freed.
TEST_F(ModuleLoaderTest, ScenariosOutliveTheirModule) {
  CCPPStrategyModule* m = Load(TEST_MODULE_FULL);
  ASSERT_NE(m, nullptr);
  manager_.AddModule(m, m->GetStrategyInfo()->m_strName);
  CScenario* loaded = m->m_pfnOnLoad(fw_.get(), nullptr);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetStatus(), 2);
  ASSERT_NE(loaded->m_pStrategy, nullptr);
  EXPECT_EQ(m->m_pfnStrategyMain(fw_.get(), loaded), loaded);
  EXPECT_EQ(loaded->GetStatus(), 0);

  CScenario* scenario = m->m_pfnStrategyMain(fw_.get(), nullptr);
  ASSERT_NE(scenario, nullptr);
  EXPECT_NE(scenario, loaded);
  EXPECT_EQ(scenario->GetStatus(), 0);
  EXPECT_EQ(Lines("FullModule started"), 2);
  scenario->StopStrategy();
  EXPECT_EQ(scenario->GetStatus(), 2);
  EXPECT_EQ(m->m_pfnStrategyMain(fw_.get(), scenario), scenario);  // started again
  EXPECT_EQ(scenario->GetStatus(), 0);
  EXPECT_EQ(Lines("FullModule started"), 3);

  manager_.FreeAll();  // the library stays mapped for what it made
  scenario->StopStrategy();
  scenario->StartStrategy(0);
  EXPECT_EQ(scenario->GetStatus(), 0);
  EXPECT_EQ(Lines("FullModule stopped"), 2);
  delete scenario;  // stops it first
  delete loaded;
  EXPECT_EQ(Lines("FullModule stopped"), 4);
}

}  // namespace
