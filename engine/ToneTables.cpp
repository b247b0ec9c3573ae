// The tone generator's constant tables: generator frequencies, leakage levels, contact taps per
// generator and the pre-filter and pulse-duty constants of the wave tables. Plain data, fixed at
// compile time; read by the table builds (any thread) and the render loop.
#include "shell/Orvax.h"

namespace
{

// The twelve master oscillators of the top octave (generators 72..83, C to B), in Hz.
constexpr double kTopOctave[kNumSemitones] = {4187.15, 4432.51, 4693.61, 4974.75, 5270.86, 5589.27,
                                              5923.92, 6267.81, 6638.03, 7046.72, 7452.36, 7901.83};

// The divider chain: generator g sounds its master divided by 2^(6 - octave). A division by a
// power of two is exact, so every octave is exactly half the one above it.
constexpr double Divided(int g)
{
  return kTopOctave[g % kNumSemitones] / static_cast<double>(1 << (6 - g / kNumSemitones));
}

static_assert(Divided(0) == 65.42421875, "the lowest C of the divider chain");
static_assert(Divided(83) == 7901.83, "the top B is its own master");

// Low-pass pre-filter time constants in seconds: octaves 0 to 5 by groups of four semitones,
// then the twelve masters of the top octave.
constexpr double kPreLPGroups[6][3] = {
    {0.001, 0.001, 0.0006799999999999999},                      // octave 0
    {0.00047, 0.00047, 0.00033},                                // octave 1
    {0.00021999999999999998, 0.00021999999999999998, 0.00015},  // octave 2
    {0.00015, 9.999999999999999e-05, 6.8e-05},                  // octave 3
    {6.8e-05, 4.7e-05, 3.2999999999999996e-05},                 // octave 4
    {4.7e-05, 2.2e-05, 1.4999999999999999e-05},                 // octave 5
};
constexpr double kPreLPMasters[3][4] = {
    {3.2595354e-05, 3.355670999999999e-05, 2.7340469999999995e-05, 2.7564569999999995e-05},  // C .. D#
    {2.1041174e-05, 2.233858e-05, 1.5368687999999998e-05, 1.8350279999999998e-05},           // E .. G
    {1.87488e-05, 1.82268e-05, 1.5405e-05, 1.516725e-05},                                    // G# .. B
};

constexpr double PreLP(int g)
{
  const int s = g % kNumSemitones;
  return g < 72 ? kPreLPGroups[g / kNumSemitones][s / 4] : kPreLPMasters[s / 4][s % 4];
}

}  // namespace

const double Orvax::mFreq[kNumGenerators] = {
    Divided(0),  Divided(1),  Divided(2),  Divided(3),  Divided(4),  Divided(5),   // octave 0: masters / 64
    Divided(6),  Divided(7),  Divided(8),  Divided(9),  Divided(10), Divided(11),  //
    Divided(12), Divided(13), Divided(14), Divided(15), Divided(16), Divided(17),  // octave 1: masters / 32
    Divided(18), Divided(19), Divided(20), Divided(21), Divided(22), Divided(23),  //
    Divided(24), Divided(25), Divided(26), Divided(27), Divided(28), Divided(29),  // octave 2: masters / 16
    Divided(30), Divided(31), Divided(32), Divided(33), Divided(34), Divided(35),  //
    Divided(36), Divided(37), Divided(38), Divided(39), Divided(40), Divided(41),  // octave 3: masters / 8
    Divided(42), Divided(43), Divided(44), Divided(45), Divided(46), Divided(47),  //
    Divided(48), Divided(49), Divided(50), Divided(51), Divided(52), Divided(53),  // octave 4: masters / 4
    Divided(54), Divided(55), Divided(56), Divided(57), Divided(58), Divided(59),  //
    Divided(60), Divided(61), Divided(62), Divided(63), Divided(64), Divided(65),  // octave 5: masters / 2
    Divided(66), Divided(67), Divided(68), Divided(69), Divided(70), Divided(71),  //
    Divided(72), Divided(73), Divided(74), Divided(75), Divided(76), Divided(77),  // octave 6: the masters
    Divided(78), Divided(79), Divided(80), Divided(81), Divided(82), Divided(83),  //
};

// Leakage level of each generator, 0.00063 x 2^((g - 83) / 12): the top B leaks most, half as
// much per octave downward. The B entries are exact halvings; the top C and the lowest C keep the
// digits of the measured table they come from.
const double Orvax::mChatAmp[kNumGenerators] = {
    5.2145477999999995e-06, 5.524617894022697e-06,  5.853128769154018e-06,  6.201173917451328e-06,
    6.5699149072431395e-06, 6.960582377305078e-06,  7.374480144002416e-06,  7.812989552655984e-06,
    8.277574087653752e-06,  8.769784256693965e-06,  9.291262765460422e-06,  9.84375e-06,  // octave 0
    1.0429089835099312e-05, 1.1049235788045393e-05, 1.1706257538308036e-05, 1.2402347834902656e-05,
    1.3139829814486279e-05, 1.3921164754610156e-05, 1.4748960288004832e-05, 1.5625979105311967e-05,
    1.6555148175307504e-05, 1.753956851338793e-05,  1.8582525530920843e-05, 1.96875e-05,  // octave 1
    2.0858179670198623e-05, 2.2098471576090786e-05, 2.3412515076616072e-05, 2.4804695669805312e-05,
    2.6279659628972558e-05, 2.7842329509220313e-05, 2.9497920576009664e-05, 3.1251958210623934e-05,
    3.311029635061501e-05,  3.507913702677586e-05,  3.7165051061841686e-05, 3.9375e-05,  // octave 2
    4.171635934039725e-05,  4.419694315218155e-05,  4.6825030153232145e-05, 4.960939133961063e-05,
    5.2559319257945096e-05, 5.5684659018440626e-05, 5.899584115201935e-05,  6.250391642124786e-05,
    6.622059270123001e-05,  7.015827405355173e-05,  7.433010212368336e-05,  7.875e-05,  // octave 3
    8.34327186807945e-05,   8.83938863043631e-05,   9.365006030646429e-05,  9.921878267922126e-05,
    0.00010511863851589019, 0.00011136931803688125, 0.0001179916823040387,  0.0001250078328424957,
    0.00013244118540246003, 0.00014031654810710346, 0.00014866020424736672, 0.0001575,  // octave 4
    0.000166865437361589,   0.00017678777260872626, 0.00018730012061292858, 0.00019843756535844253,
    0.0002102372770317804,  0.0002227386360737625,  0.00023598336460807734, 0.0002500156656849914,
    0.00026488237080492006, 0.00028063309621420687, 0.0002973204084947335,  0.000315,  // octave 5
    0.00033373087650000004, 0.0003535755452174525,  0.00037460024122585716, 0.00039687513071688505,
    0.0004204745540635608,  0.000445477272147525,   0.0004719667292161547,  0.0005000313313699828,
    0.0005297647416098401,  0.0005612661924284137,  0.000594640816989467,   0.00063,  // octave 6
};

// Number of key contacts wired to each generator (1..7): the count of taps in the key map. It
// picks the high-pass pre-filter here and the load-dependent tap gain in the key contacts.
const int8_t Orvax::mBiscuit[kNumGenerators] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // octave 0
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // octave 1
    3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4,  // octave 2
    5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6,  // octave 3
    7, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,  // octave 4
    6, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,  // octave 5
    6, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3,  // octave 6
};

// Time constant of each generator's low-pass pre-filter, in seconds: below the top octave one
// value per four semitones (0-3, 4-7, 8-11), in the top octave one per master.
const double Orvax::mPreLP[kNumGenerators] = {
    PreLP(0),  PreLP(1),  PreLP(2),  PreLP(3),  PreLP(4),  PreLP(5),   // octave 0
    PreLP(6),  PreLP(7),  PreLP(8),  PreLP(9),  PreLP(10), PreLP(11),  //
    PreLP(12), PreLP(13), PreLP(14), PreLP(15), PreLP(16), PreLP(17),  // octave 1
    PreLP(18), PreLP(19), PreLP(20), PreLP(21), PreLP(22), PreLP(23),  //
    PreLP(24), PreLP(25), PreLP(26), PreLP(27), PreLP(28), PreLP(29),  // octave 2
    PreLP(30), PreLP(31), PreLP(32), PreLP(33), PreLP(34), PreLP(35),  //
    PreLP(36), PreLP(37), PreLP(38), PreLP(39), PreLP(40), PreLP(41),  // octave 3
    PreLP(42), PreLP(43), PreLP(44), PreLP(45), PreLP(46), PreLP(47),  //
    PreLP(48), PreLP(49), PreLP(50), PreLP(51), PreLP(52), PreLP(53),  // octave 4
    PreLP(54), PreLP(55), PreLP(56), PreLP(57), PreLP(58), PreLP(59),  //
    PreLP(60), PreLP(61), PreLP(62), PreLP(63), PreLP(64), PreLP(65),  // octave 5
    PreLP(66), PreLP(67), PreLP(68), PreLP(69), PreLP(70), PreLP(71),  //
    PreLP(72), PreLP(73), PreLP(74), PreLP(75), PreLP(76), PreLP(77),  // octave 6
    PreLP(78), PreLP(79), PreLP(80), PreLP(81), PreLP(82), PreLP(83),  //
};

// Time constant of the high-pass pre-filter, in seconds, by the number of contacts wired to the
// generator (mBiscuit); index 0 never occurs.
const double Orvax::mPreHP[8] = {0.0,         0.012692538, 0.0063457520000000005, 0.004229342,
                                 0.003170808, 0.002536355, 0.002116645,           0.001815516};

// Top-octave pulse duty per master: at 0 cents, its change toward +50 cents and toward -50 cents
// (the duty at the ends of the tuning range in the comment).
const double Orvax::mDutyCycle[kNumSemitones][3] = {
    {0.649, -0.013000000000000012, 0.013000000000000012},  // C   0.636 .. 0.662
    {0.673, -0.01200000000000001, 0.013000000000000012},   // C#  0.661 .. 0.686
    {0.659, -0.01200000000000001, 0.01200000000000001},    // D   0.647 .. 0.671
    {0.683, -0.01200000000000001, 0.013999999999999901},   // D#  0.671 .. 0.697
    {0.666, -0.01200000000000001, 0.01200000000000001},    // E   0.654 .. 0.678
    {0.69, -0.0129999999999999, 0.014000000000000012},     // F   0.677 .. 0.704
    {0.624, -0.019000000000000017, 0.019000000000000017},  // F#  0.605 .. 0.643
    {0.658, -0.016000000000000014, 0.016000000000000014},  // G   0.642 .. 0.674
    {0.634, -0.018000000000000016, 0.016000000000000014},  // G#  0.616 .. 0.65
    {0.666, -0.016000000000000014, 0.015000000000000013},  // A   0.65 .. 0.681
    {0.64, -0.016000000000000014, 0.016000000000000014},   // A#  0.624 .. 0.656
    {0.596, 0.027000000000000024, -0.03200000000000003},   // B   0.623 .. 0.564
};
