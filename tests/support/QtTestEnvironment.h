#pragma once

#include <gtest/gtest.h>

#include <memory>

// The one Qt application object of a test program, made when the tests start and released when they
// end: inside the run, because at process exit Qt's own globals may already be gone. Listing the
// tests (CTest's discovery) makes none, so it needs no display.
template <class App> class QtTestEnvironment : public ::testing::Environment {
public:
  explicit QtTestEnvironment(const char *name) : m_name(name) {}
  void SetUp() override {
    if (!App::instance()) {
      m_argv[0] = const_cast<char *>(m_name);
      m_app = std::make_unique<App>(m_argc, m_argv);
    }
  }
  void TearDown() override { m_app.reset(); }

private:
  const char *m_name;
  int m_argc = 1;
  char *m_argv[2] = {nullptr, nullptr};
  std::unique_ptr<App> m_app;
};
