#pragma once
// Settings written by one test stay in a folder of its own. CTest runs the programs in
// parallel, one test per process, and a shared settings file would let one test read
// another's window places, recent fonts and options half-written; a run of many tests in one
// process (a filtered run of a test program) would let a window closed by one test hand its
// saved units, grid and tool bar places to the next. So every test starts on an empty folder,
// and what it left unsaved is written into its own folder before the folder goes.
#include "core/Registry.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdlib.h>

class IsolatedSettings {
public:
  IsolatedSettings() : FDir(std::make_unique<TempFolder>()) { Use(); }
  ~IsolatedSettings() { TRegistry::FlushStores(); }

  // A fresh empty folder in place of the last one.
  void Renew() {
    TRegistry::FlushStores();
    FDir = std::make_unique<TempFolder>();
    Use();
  }

private:
  void Use() { ::setenv("XDG_CONFIG_HOME", FDir->Path().c_str(), 1); }

  std::unique_ptr<TempFolder> FDir;
};

// Gives the test after each test a fresh settings folder. Renewed at the end of a test (after
// its fixture is freed, so what the fixture's windows save on closing stays with it) rather
// than at the start, so what a suite's set-up writes reaches its first test.
class IsolatedSettingsPerTest : public ::testing::EmptyTestEventListener {
public:
  explicit IsolatedSettingsPerTest(IsolatedSettings& Settings) : FSettings(Settings) {}
  void OnTestEnd(const ::testing::TestInfo&) override { FSettings.Renew(); }

private:
  IsolatedSettings& FSettings;
};

// The settings of the program, a fresh folder per test; lives for the whole of main. A death
// test's child (the program run again for one statement) ends by exit or abort, so nothing of
// its own would be removed: it takes the folder of the test that started it, which that test
// removes.
class IsolatedTestSettings {
public:
  IsolatedTestSettings() {
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return;
    FSettings = std::make_unique<IsolatedSettings>();
    ::testing::UnitTest::GetInstance()->listeners().Append(new IsolatedSettingsPerTest(*FSettings));
  }

private:
  std::unique_ptr<IsolatedSettings> FSettings;
};
