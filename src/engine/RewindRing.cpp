// RewindRing: the rewind's history as bytes. Each recorded step is one block of varints, written
// whole into `out` and then copied into a ring of at most REWIND_MAX_BYTES that grows as it fills,
// then wraps and drops the oldest steps; undoing reads the newest block back and forgets it. What
// a block says is Rewind.cpp's and RewindPatterns.cpp's business; this file only keeps the bytes.
#include <cstdlib>
#include <cstring>

#include "RewindInternal.h"

RewindRing _ring;

int Rewind_OutRoom() {
    void* p = _ring.out;
    int ok = Rewind_Room(&p, &_ring.out_res, _ring.n_out + 10, 1);
    _ring.out = static_cast<uint8_t*>(p);
    return ok;
}

void Rewind_DropOldest() {
    _ring.bytes -= _ring.step_len[_ring.first];
    _ring.first = (_ring.first + 1) % REWIND_MAX_STEPS;
    _ring.count--;
}

// Room in the ring for `len` more bytes at *at, dropping the oldest steps once the ring is at its
// cap; 0 when it cannot be had.
static int Rewind_RingRoom(int64_t len, int64_t* at) {
    RewindRing* r = &_ring;
    if (len > REWIND_MAX_BYTES) return 0;
    for (;;) {
        int newest = (r->first + r->count - 1) % REWIND_MAX_STEPS;
        int64_t tail = r->count ? r->step_at[r->first] : 0;
        int64_t head = r->count ? r->step_at[newest] + r->step_len[newest] : 0;
        int wrapped = r->count > 1 && r->step_at[newest] < tail;
        if (!wrapped && head + len <= r->ring_res) {
            *at = head;
            return 1;
        }
        if (wrapped ? tail - head >= len : tail >= len) {
            *at = wrapped ? head : 0;
            return 1;
        }
        if (r->ring_res < REWIND_MAX_BYTES) {
            int64_t res = r->ring_res ? 2 * r->ring_res : 1 << 16;
            while (res < len) res *= 2;
            if (res > REWIND_MAX_BYTES) res = REWIND_MAX_BYTES;
            uint8_t* bytes = static_cast<uint8_t*>(realloc(r->ring, res));
            if (!bytes) {
                Rewind_OutOfMemory();
                return 0;
            }
            if (wrapped) {  // the part wrapped round follows on again after the rest
                memcpy(bytes + r->ring_res, bytes, head);
                for (int k = 0; k < r->count; k++) {
                    int i = (r->first + k) % REWIND_MAX_STEPS;
                    if (r->step_at[i] < tail) r->step_at[i] += r->ring_res;
                }
            }
            r->ring = bytes;
            r->ring_res = res;
            continue;
        }
        Rewind_DropOldest();
    }
}

int Rewind_PushBlock() {
    RewindRing* r = &_ring;
    if (r->count == REWIND_MAX_STEPS) Rewind_DropOldest();
    int64_t at;
    if (!Rewind_RingRoom(r->n_out, &at)) {
        Rewind_OutOfMemory();
        return 0;
    }
    memcpy(r->ring + at, r->out, r->n_out);
    int i = (r->first + r->count) % REWIND_MAX_STEPS;
    r->step_at[i] = at;
    r->step_len[i] = r->n_out;
    r->count++;
    r->bytes += r->n_out;
    return 1;
}

void Rewind_RingClear() {
    while (_ring.count) Rewind_DropOldest();
    _ring.first = 0;
}

static int Rewind_Newest() { return (_ring.first + _ring.count - 1) % REWIND_MAX_STEPS; }

void Rewind_ReadNewest() { _ring.in = _ring.ring + _ring.step_at[Rewind_Newest()]; }

void Rewind_PopBlock() {
    _ring.bytes -= _ring.step_len[Rewind_Newest()];
    _ring.count--;
}

int64_t Rewind_RingBytes() {
    return _ring.ring_res + _ring.out_res + static_cast<int64_t>(sizeof(_ring.step_at)) +
           static_cast<int64_t>(sizeof(_ring.step_len));
}
