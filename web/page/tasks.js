// SPDX-License-Identifier: MIT
// Gives the event loop a turn between slices of long work, so that no task
// runs long.
const channel = typeof MessageChannel === 'undefined' ? null : new MessageChannel();
const waiting = [];
if (channel) channel.port1.onmessage = () => waiting.shift()();

// A message to ourselves: it queues behind the messages that arrived before
// it, so they are handled first, and unlike a timer it is not clamped to
// 4 ms when nested. The worker looks at its queue this way.
export function afterQueuedMessages() {
  return new Promise((resolve) => {
    waiting.push(resolve);
    channel.port2.postMessage(0);
  });
}

// On the page: scheduler.yield where the browser has it, which lets input
// and rendering in before the work goes on.
export function nextTask() {
  return globalThis.scheduler?.yield ? globalThis.scheduler.yield() : afterQueuedMessages();
}
