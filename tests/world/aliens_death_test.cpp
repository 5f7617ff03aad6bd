// Alien deaths: the debris and its owner, score pop-ups and quick kills, the pickups each kind of alien
// drops and where they drift, the bonus for a whole group, and the crates aliens scoop and give back.
#include "alien_combat_fixture.h"

#include <cmath>

namespace {

class Aliens_Death_Test : public Alien_Combat_Test {};

struct Debris_Case {
  float contact_size;
  int pieces;     // besides the large one
  // Size of each small piece; the large one is 2.07 times as big.
  float size;
};

TEST_F(Aliens_Death_Test, DebrisCountAndSizeFollowTheAliensBulkAndFlyForTheKiller) {
  // The size follows the alien's contact size at 0.3 but is 2 for both 3 and 10, while the number
  // of pieces still grows.
  const Debris_Case cases[] = {{0.3f, 5, 0.3f}, {3.0f, 9, 2.0f}, {10.0f, 15, 2.0f}};
  for (const Debris_Case &c : cases) {
    SCOPED_TRACE(c.contact_size);
    Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f});
    a->contact_size = c.contact_size;
    a->killer = 0;
    a->alien_type = 10;
    // Calling Death directly, without a frame of the aliens, leaves the record in place, so its
    // fields can still be read afterwards.
    ASSERT_EQ(D3DAliens.Death(*a), 1);
    EXPECT_EQ(a->active, 0);
    int small = 0, large = 0;
    for (const Bullet_Record *b = D3DBullets.head; b; b = b->next) {
      EXPECT_EQ(b->owner, 0);
      EXPECT_EQ(b->kind, Bullets::Alien_Bullet_Kind(10));
      // Sizes are floats, so they are compared within a small tolerance. For a size of 2 the large
      // piece measures 4.14.
      if (std::fabs(b->size - c.size) < 1e-5f) ++small;
      if (std::fabs(b->size - c.size * 2.07f) < 1e-5f) ++large;
    }
    EXPECT_EQ(small, c.pieces);
    EXPECT_EQ(large, 1);
    // Both lists must be emptied before the next case, or this case's debris would be counted
    // again.
    ASSERT_EQ(D3DBullets.Dequeue_All_Bullets(), 1);
    D3DAliens.Dequeue_All_Aliens();
  }
}

TEST_F(Aliens_Death_Test, ABlastRingsOutAndOnlyAPlayersKillCountsAsAQuickShot) {
  Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f});
  a->killer = ALIENS_NO_KILLER;
  a->boss = 1;
  ASSERT_EQ(D3DAliens.Death(*a), 1);
  // With the tail effect it was spawned with, a dying boss rings with kind 29; the second one
  // below has tail effect 5 and rings with kind 37.
  EXPECT_EQ(D3DRings.kind_count[29], 1);
  // Nobody shot it: its debris is hostile, no score shows and no quick-shot chain starts.
  EXPECT_TRUE(Bullets::Hostile(D3DBullets.head->owner));
  EXPECT_EQ(D3DBonus.num_bonuses, 0);
  EXPECT_EQ(D3DQuickshot.count[0] + D3DQuickshot.count[1], 0);

  Alien_Record *b = Alien(Vec3{0.0f, 10.0f, 0.0f});
  b->killer = 1;
  b->boss = 1;
  b->tail_effect = 5;
  ASSERT_EQ(D3DAliens.Death(*b), 1);
  EXPECT_EQ(D3DRings.kind_count[37], 1);
  // Nothing is reset between the three deaths, so the counts add up: the first left no pop-up,
  // this one makes it 1, and the ordinary alien after it must leave it at 1.
  EXPECT_EQ(D3DBonus.num_bonuses, 1);
  EXPECT_EQ(D3DQuickshot.count[1], 1);
  // An ordinary alien shows no pop-up of its own: the hit that killed it already paid.
  Alien_Record *c = Alien(Vec3{0.0f, 10.0f, 0.0f});
  c->killer = 0;
  ASSERT_EQ(D3DAliens.Death(*c), 1);
  EXPECT_EQ(D3DBonus.num_bonuses, 1);
}

// A spawner's drop value k + 2 drops powerup kind k.
struct Drop_Case {
  const char *name;
  int drop_value, drop_count;
  // Added to type 29 when the alien is spawned; 0 gives the ordinary alien of the fixture.
  int model;
  int mamba_drop_kind; // set on the record for a Mamba
  std::uint8_t invulnerable;
  // In ascending order of kind, because Pickup_Kinds sorts what it finds.
  std::vector<int> kinds;
};

TEST_F(Aliens_Death_Test, EachAlienDropsWhatItWasGiven) {
  const Drop_Case cases[] = {
      {"nothing", 1, 3, 0, 0, 0, {}},
      {"two smart bombs", POWERUP_SMART_BOMB + 2, 2, 0, 0, 0, {POWERUP_SMART_BOMB, POWERUP_SMART_BOMB}},
      {"never the dual laser", POWERUP_DUAL_LASER + 2, 2, 0, 0, 0, {}},
      {"a shielded alien drops its shield", 1, 0, 0, 0, 1, {POWERUP_INVULNERABILITY}},
      {"a shielded alien with a drop", POWERUP_FUEL + 2, 1, 0, 0, 1, {POWERUP_FUEL, POWERUP_INVULNERABILITY}},
      {"a Mamba names its kind itself", 1, 3, ALIENS_BLACK_MAMBA_MODEL, POWERUP_FUEL, 0,
       {POWERUP_FUEL, POWERUP_FUEL, POWERUP_FUEL}},
      {"a Mamba may drop the dual laser", 1, 1, ALIENS_BLACK_MAMBA_MODEL, POWERUP_DUAL_LASER, 0,
       {POWERUP_DUAL_LASER}},
  };
  for (const Drop_Case &c : cases) {
    SCOPED_TRACE(c.name);
    Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f}, ALIEN_RETREAT, c.drop_value, c.drop_count, -1, 0, 29 + c.model);
    // Set after spawning, as the Mamba cases pass drop value 1, which by itself means no drop. The
    // drop count still decides how many fall: 3 gives three fuel pickups. A 0 leaves the record as
    // it was spawned.
    if (c.mamba_drop_kind) a->drop_kind = c.mamba_drop_kind;
    a->invulnerable = c.invulnerable;
    ASSERT_EQ(D3DAliens.Death(*a), 1);
    EXPECT_EQ(Pickup_Kinds(), c.kinds);
    D3DPowerups.Dequeue_All();
    D3DAliens.Dequeue_All_Aliens();
  }
}

TEST_F(Aliens_Death_Test, RandomSupplyDropsAreMedipaksFuelOrBombs) {
  // Drop value 0 becomes kind -1 on the record, which makes Death choose a kind at random. Forty
  // pickups give an unwanted kind many chances to turn up.
  Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f}, ALIEN_RETREAT, 0, 40);
  ASSERT_EQ(a->drop_kind, -1);
  ASSERT_EQ(D3DAliens.Death(*a), 1);
  const std::vector<int> kinds = Pickup_Kinds();
  ASSERT_EQ(kinds.size(), 40u);
  for (int k : kinds)
    EXPECT_TRUE(k == POWERUP_MEDIPAK || k == POWERUP_FUEL || k == POWERUP_BOMB) << k;
}

TEST_F(Aliens_Death_Test, DropsDriftTowardsTheShipsDepthOrCarryOnAlongIt) {
  struct Drift_Case {
    // Depth of the alien; the ship is at depth 0.
    float z;
    float drift_z; // pickups drift at half their spawn speed
  };
  for (const Drift_Case &c : {Drift_Case{5.0f, -2.0f}, Drift_Case{-5.0f, 2.0f}, Drift_Case{0.1f, 0.0f}}) {
    SCOPED_TRACE(c.z);
    Alien_Record *a = Alien(Vec3{0.0f, 10.0f, c.z}, ALIEN_RETREAT, 3, 4);
    // A direction along z would show up if it leaked into the drift: at depth 0.1 the pickups must
    // still have no drift in z.
    a->direction = Vec3{0.0f, 0.0f, 0.7f};
    ASSERT_EQ(D3DAliens.Death(*a), 1);
    ASSERT_EQ(D3DPowerups.count, 4);
    for (const Powerup_Record *r = D3DPowerups.head; r; r = r->next) {
      EXPECT_FLOAT_EQ(r->drift.z, c.drift_z);
      // The sideways drift has no fixed value, only a limit.
      EXPECT_LE(std::fabs(r->drift.x), 1.0f);
    }
    D3DPowerups.Dequeue_All();
    D3DAliens.Dequeue_All_Aliens();
  }
}

TEST_F(Aliens_Death_Test, WipingOutAGroupPaysOnceAndAnEscapeCancelsTheBonus) {
  Alien_Record *group[3];
  for (int i = 0; i < 3; ++i)
    group[i] = Alien(Vec3{static_cast<float>(i) * 10.0f, 10.0f, 0.0f}, ALIEN_RETREAT, 1, 0, 5);
  Alien_Record *stranger = Alien(Vec3{40.0f, 10.0f, 0.0f}, ALIEN_RETREAT, 1, 0, 6);
  // All three fall in the same frame, as under a smart bomb.
  for (Alien_Record *a : group)
    a->energy = 0.0f;
  // The energy is set to zero directly, so no hit pays any score, and the difference measured
  // below is the group bonus alone.
  const double score = D3DPlayer.players[0].score;
  ASSERT_EQ(Frames(1), 1);
  EXPECT_EQ(D3DAliens.count, 1);
  EXPECT_EQ(Pickup_Kinds(), (std::vector<int>{POWERUP_FUEL}));
  // 1000 in total, not per member, although all three die in the same frame.
  EXPECT_EQ(D3DPlayer.players[0].score - score, 1000.0);
  EXPECT_EQ(D3DBonus.num_bonuses, 1);

  // A group that loses a member off the field pays nothing.
  D3DPowerups.Dequeue_All();
  // Seed 6 puts this alien in the stranger's group, which now has two members.
  Alien_Record *pair = Alien(Vec3{0.0f, 10.0f, 0.0f}, ALIEN_RETREAT, 1, 0, 6);
  // Cancels the group before its member leaves: the other alien loses its group id, so its death
  // below counts as that of a single alien and drops no prize.
  ASSERT_EQ(D3DAliens.No_Last_Survivor(*stranger), 1);
  EXPECT_EQ(pair->group_id, -1);
  ASSERT_EQ(D3DAliens.Start_Shrink(*stranger), 1);
  pair->energy = 0.0f;
  ASSERT_EQ(Frames(1), 1);
  EXPECT_TRUE(Pickup_Kinds().empty());
}

TEST_F(Aliens_Death_Test, AQuickKillerOfAGroupGetsTheExtraPrize) {
  Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f}, ALIEN_RETREAT, 1, 0, 5);
  // The alien is the only member of its group, so its death wipes the group out. With a count of 7
  // and time left in the window, the killer gets another fuel and a bomb on top of the usual
  // single fuel.
  D3DQuickshot.count[0] = 7;
  D3DQuickshot.window[0] = 0.1;
  a->killer = 0;
  ASSERT_EQ(D3DAliens.Death(*a), 1);
  EXPECT_EQ(Pickup_Kinds(), (std::vector<int>{POWERUP_FUEL, POWERUP_FUEL, POWERUP_BOMB}));
}

TEST_F(Aliens_Death_Test, ScoopedCratesComeBackButAShieldStaysWithTheAlien) {
  Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f});
  for (int kind : {POWERUP_FUEL, POWERUP_INVULNERABILITY, POWERUP_BOMB})
    ASSERT_EQ(D3DAliens.Scoop_Crate(*a, kind), 1);
  // The shield counts as a crate here, although it takes effect at once and comes back by another
  // way.
  EXPECT_EQ(a->crates_carried, 3);
  EXPECT_EQ(a->invulnerable, 1);
  EXPECT_EQ(a->shield_phase, 1);
  a->killer = 0;
  ASSERT_EQ(D3DAliens.Death(*a), 1);
  // The shield comes back once, as the shielded alien's own drop, never as a crate.
  EXPECT_EQ(Pickup_Kinds(), (std::vector<int>{POWERUP_FUEL, POWERUP_INVULNERABILITY, POWERUP_BOMB}));
  // The hold is emptied on death, so the same crates can't be given back twice.
  EXPECT_EQ(a->crates_carried, 0);
}

TEST_F(Aliens_Death_Test, AnAlienCarriesAtMostFortyNineCratesAndABossTakesNoShield) {
  Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f});
  // Sixty scoops against room for 49: the last 11 still return 1, so a full hold is not an error
  // and the crate is simply not kept.
  for (int i = 0; i < 60; ++i)
    ASSERT_EQ(D3DAliens.Scoop_Crate(*a, i % 2 ? POWERUP_FUEL : POWERUP_MEDIPAK), 1);
  EXPECT_EQ(a->crates_carried, 49);
  Alien_Record *boss = Alien(Vec3{0.0f, 10.0f, 0.0f}, ALIEN_ATTACK, 1, 0, -1, 1);
  // The call succeeds for a boss too; only the shield is withheld.
  ASSERT_EQ(D3DAliens.Scoop_Crate(*boss, POWERUP_INVULNERABILITY), 1);
  EXPECT_EQ(boss->invulnerable, 0);
  a->killer = 0;
  ASSERT_EQ(D3DAliens.Death(*a), 1);
  // Every crate that was kept comes back, and drop value 1 adds nothing to them.
  EXPECT_EQ(D3DPowerups.count, 49);
}

TEST_F(Aliens_Death_Test, APlayersShotKillsAnAlienInTheRunningGame) {
  ASSERT_EQ(D3DAliens.One_Time_Init(), 1);
  Alien_Record *a = Alien(Vec3{0.0f, 10.0f, 0.0f}, ALIEN_RETREAT, POWERUP_FUEL + 2, 1);
  a->energy = 1.0f;
  const double score = D3DPlayer.players[0].score;
  ASSERT_EQ(D3DBullets.Spawn(BULLET_LASER, 0, 0, 1.0f, 5.0f, {0.0f, 10.0f, 0.0f}, {0.0f, 0.01f, 0.0f}), 1);
  // The bullet starts at the alien's own position and hits in its first frame. The hit sets the
  // killer and pays the alien's score value, 100 at a multiplier of 1, but the alien stays in the
  // list.
  ASSERT_EQ(D3DBullets.Frame_Move(nullptr, kFrame), 1);
  EXPECT_EQ(a->energy, 0.0f);
  EXPECT_EQ(a->killer, 0);
  EXPECT_EQ(D3DPlayer.players[0].score - score, 100.0);
  // Only the aliens' own frame removes the dead alien, drops its pickup and counts the quick shot,
  // so it has to run after the bullets' frame.
  ASSERT_EQ(Frames(1), 1);
  EXPECT_EQ(D3DAliens.count, 0);
  EXPECT_EQ(Pickup_Kinds(), (std::vector<int>{POWERUP_FUEL}));
  EXPECT_EQ(D3DQuickshot.count[0], 1);
}

} // namespace
