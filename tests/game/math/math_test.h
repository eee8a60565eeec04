// The fixture of the math tests: guest memory with the math image data
// written, and float records at guest addresses.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "game/math/math.h"
#include "game/math/math_data.h"
#include "guest_test.h"
#include "math_reference.h"

namespace mathtest {

using mathref::Matrix;

class MathTest : public vk8test::GuestMemoryTest {
 protected:
  // 16-byte aligned scratch records.
  static constexpr uint32_t kA = 0x40100000;
  static constexpr uint32_t kB = 0x40100040;
  static constexpr uint32_t kOut = 0x40100080;

  void SetUp() override {
    GuestMemoryTest::SetUp();
    game::WriteMathImageData();
  }

  void PutMatrix(uint32_t address, const Matrix& m) {
    Claim(address, 64);
    mathref::StoreMatrix(address, m);
  }
  Matrix GetMatrix(uint32_t address) const { return mathref::LoadMatrix(address); }

};

}  // namespace mathtest
