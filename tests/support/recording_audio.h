// The part of a recording sound system for tests that never varies: it names itself "recording", has
// the version the game asks for and answers start-up, shut-down and updates with success. The test's own
// system derives from it and records what it cares about.
#pragma once
#include "platform/audio.h"

class Recording_Audio_Base : public Audio_System {
public:
  const char *Backend_Name() const override { return "recording"; }
  const char *Last_Error_Text() const override { return ""; }
  AUDIO_RESULT Get_Version(std::uint32_t &v) override {
    v = AUDIO_REQUIRED_VERSION;
    return AUDIO_OK;
  }
  AUDIO_RESULT Init(int, std::uint32_t) override { return AUDIO_OK; }
  AUDIO_RESULT Close() override { return AUDIO_OK; }
  AUDIO_RESULT Update() override { return AUDIO_OK; }
};
