#pragma once
// One budget for the pixels a show holds in pictures and texts together.
//
// Every object of a show that is drawn from a bitmap (a picture at its mip
// level, a text at its drawing scale) holds a charge of the pixels it chose.
// It asks with the size it would like and gets the largest size, halving
// each way, that fits beside what the other objects hold: past the budget
// pictures and texts are drawn at a smaller scale instead of held whole,
// however many a show has. An object's charge is replaced when it asks
// again and ends when it is released.

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "base/RefObject.h"

// The pixels a show's pictures and texts hold together: 32 megapixels (128
// MB of 32-bit pixels, before their textures and a text's own layers); the
// slides held at once of full-screen 4K pictures fit whole.
inline constexpr int64_t ShowPixelBudgetDefault = int64_t(1) << 25;
// What an object keeps however little room is left (unless it asks for
// less): a sixteenth of a megapixel, so that the objects past the budget are
// still drawn legibly, smaller, and a show of many holds a few bytes more
// for each.
inline constexpr int64_t ShowPixelBudgetFloor = int64_t(1) << 16;

class TShowPixelBudget : public TRefObject {
public:
  explicit TShowPixelBudget(int64_t ALimit = ShowPixelBudgetDefault) : Limit(ALimit) {}

  const int64_t Limit;

  // The first mip level from Level on whose size (W x H, each side halved
  // that many times, rounded up) fits the room Owner has, or the last one
  // of ShowPixelBudgetFloor pixels or more; Owner's charge becomes that
  // level's pixels.
  int32_t FitLevel(const void* Owner, int64_t W, int64_t H, int32_t Level);
  // Scale, halved as often as needed for W x H pixels times the scale each
  // way to fit the room Owner has, but never below ShowPixelBudgetFloor
  // pixels; Owner's charge becomes them.
  double FitScale(const void* Owner, double W, double H, double Scale);
  // Ends Owner's charge.
  void Release(const void* Owner);
  // The pixels charged now.
  int64_t Used();

private:
  // Limit less what the others hold (under FLock).
  int64_t RoomFor(const void* Owner) const;
  void SetCharge(const void* Owner, int64_t Pixels);

  std::mutex FLock;
  std::unordered_map<const void*, int64_t> FCharges;
  int64_t FUsed = 0;
};
