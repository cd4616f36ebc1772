// SPDX-License-Identifier: MIT
// Gives the event loop a turn between slices of long work, so that no task
// runs long: scheduler.yield where the browser has it, else a message to
// ourselves, which (unlike a timer) is not clamped to 4 ms when nested.
const channel = typeof MessageChannel === 'undefined' ? null : new MessageChannel();
const waiting = [];
if (channel) channel.port1.onmessage = () => waiting.shift()();

export function nextTask() {
  if (globalThis.scheduler?.yield) return globalThis.scheduler.yield();
  return new Promise((resolve) => {
    waiting.push(resolve);
    channel.port2.postMessage(0);
  });
}
