// The ADPCM decode jobs: 32 records of one module-wide table, each keeping a
// decoder's channel histories, coefficients and scramble sequence between
// blocks, and one pending request with its result.
#include <cstring>

#include "game/movie_sound/adpcm_decoding.h"

namespace game {

namespace {

// Runs decode requests through a small state machine held in guest memory. A request is filled in
// while the job is idle, StartAdpcmJob marks it started, RunAdpcmJob decodes it in one call and
// marks it done, and AcknowledgeAdpcmJob makes the job idle again for the next block. Histories
// and scramble state live in the record and are updated in place by the decoders, so successive
// blocks continue one stream.
AdpcmDecodeJob& Job(uint32_t job) { return *GuestRef<AdpcmDecodeJob>(job); }
uint32_t JobField(uint32_t job, std::size_t offset) { return job + uint32_t(offset); }

int32_t Submit(uint32_t job, uint32_t channels, uint32_t input, int32_t frame_count, uint32_t output1,
               uint32_t output2) {
  AdpcmDecodeJob& j = Job(job);
  // Filling the request does not change the state, so before StartAdpcmJob a second submission
  // replaces the first. Once started, a submission is refused with 0 and the request stays intact.
  if (j.state != kJobIdle) return 0;
  j.input = input;
  j.frameCount = frame_count;
  j.output1 = output1;
  j.output2 = output2;
  j.channelCount = channels;
  return 1;
}

}  // namespace

void ClearAdpcmJobTable() {
  std::memset(rex::GuestToHost(kAdpcmJobTableAddress), 0, kAdpcmJobCount * sizeof(AdpcmDecodeJob));
}

// Takes the lowest free record and returns its guest address, or 0 when none is free.
uint32_t AllocAdpcmJob() {
  for (uint32_t i = 0; i < kAdpcmJobCount; ++i) {
    AdpcmDecodeJob& j = *AdpcmJobSlot(i);
    if (j.inUse != 0) continue;
    // Wiped before it is marked in use, so no history or scramble word of an earlier owner
    // remains.
    std::memset(&j, 0, sizeof(j));
    j.inUse = 1;
    j.slot = i;
    j.state = kJobIdle;
    const uint32_t job = rex::HostToGuest(&j);
    // Gives the job usable coefficients from the start. This reads the predictor constants, so
    // they must already be in guest memory.
    SetAdpcmJobFilter(job, kDefaultSampleRate, kDefaultCutoffFrequency);
    return job;
  }
  return 0;
}

void FreeAdpcmJob(uint32_t job) {
  // Zeroing also clears inUse, which is what returns the record to AllocAdpcmJob.
  if (job != 0) std::memset(&Job(job), 0, sizeof(AdpcmDecodeJob));
}

uint32_t GetAdpcmJobState(uint32_t job) { return Job(job).state; }

// The second output is stored but not used when the job runs with one channel.
int32_t SubmitAdpcmMonoJob(uint32_t job, uint32_t input, int32_t frame_count, uint32_t output1, uint32_t output2) {
  return Submit(job, 1, input, frame_count, output1, output2);
}

int32_t SubmitAdpcmStereoJob(uint32_t job, uint32_t input, int32_t frame_count, uint32_t output1, uint32_t output2) {
  return Submit(job, 2, input, frame_count, output1, output2);
}

void StartAdpcmJob(uint32_t job) {
  AdpcmDecodeJob& j = Job(job);
  if (j.state != kJobIdle) return;
  // The old result is cleared so it cannot be taken for this request's. The call does nothing
  // unless the job is idle.
  j.result = 0;
  j.state = kJobStarted;
}

// Drops whatever state the job is in and silences the histories. Coefficients, scramble words and
// the claim on the slot are kept.
void ResetAdpcmJob(uint32_t job) {
  AdpcmDecodeJob& j = Job(job);
  j.state = kJobIdle;
  j.history1.newest = 0;
  j.history1.older = 0;
  j.history2.newest = 0;
  j.history2.older = 0;
}

void AcknowledgeAdpcmJob(uint32_t job) {
  AdpcmDecodeJob& j = Job(job);
  // Other states are left alone, so an early call cannot cancel a request. The result stays
  // readable until the next start.
  if (j.state == kJobDone) j.state = kJobIdle;
}

int32_t GetAdpcmJobResult(uint32_t job) { return Job(job).result; }

// Each address points to two 16-bit words, first channel then second. GetAdpcmJobHistory writes
// the same layout, so a saved pair can be handed straight back.
void SetAdpcmJobHistory(uint32_t job, uint32_t newest, uint32_t older) {
  AdpcmDecodeJob& j = Job(job);
  j.history1.newest = Load<int16_t>(newest);
  j.history1.older = Load<int16_t>(older);
  j.history2.newest = Load<int16_t>(newest + 2);
  j.history2.older = Load<int16_t>(older + 2);
}

void GetAdpcmJobHistory(uint32_t job, uint32_t newest, uint32_t older) {
  const AdpcmDecodeJob& j = Job(job);
  Store<int16_t>(newest, j.history1.newest);
  Store<int16_t>(older, j.history1.older);
  Store<int16_t>(newest + 2, j.history2.newest);
  Store<int16_t>(older + 2, j.history2.older);
}

void SetAdpcmJobScramble(uint32_t job, int32_t state, int32_t multiplier, int32_t addend) {
  AdpcmDecodeJob& j = Job(job);
  j.scrambleState = uint16_t(state);
  j.scrambleMultiplier = uint16_t(multiplier);
  j.scrambleAddend = uint16_t(addend);
}

void GetAdpcmJobScramble(uint32_t job, uint32_t state, uint32_t multiplier, uint32_t addend) {
  const AdpcmDecodeJob& j = Job(job);
  Store<uint16_t>(state, j.scrambleState);
  Store<uint16_t>(multiplier, j.scrambleMultiplier);
  Store<uint16_t>(addend, j.scrambleAddend);
}

// Passes the addresses of the record's own coefficient fields, so the new values land in the job
// directly and apply from the next run.
void SetAdpcmJobFilter(uint32_t job, int32_t sample_rate, int32_t cutoff) {
  ComputePredictorCoefficients(cutoff, sample_rate, JobField(job, offsetof(AdpcmDecodeJob, coefficient1)),
                               JobField(job, offsetof(AdpcmDecodeJob, coefficient2)));
}

void RunAdpcmJob(uint32_t job) {
  AdpcmDecodeJob& j = Job(job);
  // A started job moves to running and is decoded in the same call; idle and done jobs are left
  // untouched.
  if (j.state == kJobStarted) j.state = kJobRunning;
  if (j.state != kJobRunning) return;
  // State and histories go by address because the decoders write them back, while multiplier and
  // addend go by value because they stay fixed.
  const uint32_t state = JobField(job, offsetof(AdpcmDecodeJob, scrambleState));
  const uint32_t history1 = JobField(job, offsetof(AdpcmDecodeJob, history1));
  const uint32_t history2 = JobField(job, offsetof(AdpcmDecodeJob, history2));
  if (j.channelCount == 1) {
    // The result is the count of frames decoded; less than frameCount means an end marker was met.
    j.result = DecodeAdpcmMono(j.input, j.frameCount, j.output1, history1, j.coefficient1, j.coefficient2, state,
                               j.scrambleMultiplier, j.scrambleAddend);
  } else {
    j.result = DecodeAdpcmStereoFrames(j.input, j.frameCount, j.output1, history1, j.output2, history2,
                                       j.coefficient1, j.coefficient2, state, j.scrambleMultiplier,
                                       j.scrambleAddend);
  }
  // Set after the result is stored, so a job seen as done already has its result.
  j.state = kJobDone;
}

}  // namespace game
