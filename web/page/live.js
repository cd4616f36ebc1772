// SPDX-License-Identifier: MIT
// The effect on a microphone or line input, through the same worklet as
// playback: the browser's voice processing off (echo cancellation, noise
// suppression, automatic gain), nothing heard until monitoring is turned on,
// and recordings of what went in and what came out taken from the worklet's
// own 16-bit blocks, so that the processed one is exactly the effect's
// render of the unprocessed one.

const CONSTRAINTS = { audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false, channelCount: { ideal: 2 } } };

// Starts the input; resolves to { rate, node, monitorGain, setMonitor(on), record(),
// stopRecording() -> Promise<{ input, output }>, stop() }.
export async function startLiveInput({ module, parameters, bypass, monitor }) {
  const stream = await navigator.mediaDevices.getUserMedia(CONSTRAINTS);
  const context = new AudioContext({ latencyHint: 'interactive' });
  try {
    await context.audioWorklet.addModule(new URL('../module/quenvale-processor.js', import.meta.url));
    const source = context.createMediaStreamSource(stream);
    const node = new AudioWorkletNode(context, 'quenvale', {
      numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2], channelCount: 2, channelCountMode: 'explicit',
      processorOptions: { module, parameters, bypass, live: true },
    });
    // The worklet runs only while the graph pulls it: through a gain that
    // stays at 0 until monitoring is turned on.
    const gain = new GainNode(context, { gain: monitor ? 1 : 0 });
    source.connect(node).connect(gain).connect(context.destination);
    let pieces = null;
    let stopped = null;
    node.port.onmessage = ({ data }) => {
      if (data.recorded) pieces?.push(data.recorded);
      if (data.recordingStopped) stopped?.();
    };
    const join = (key) => {
      const whole = new Int16Array(pieces.reduce((sum, piece) => sum + piece[key].length, 0));
      let at = 0;
      for (const piece of pieces) {
        whole.set(piece[key], at);
        at += piece[key].length;
      }
      return whole;
    };
    return {
      rate: context.sampleRate,
      node,
      monitorGain: gain.gain,
      setMonitor: (on) => gain.gain.setTargetAtTime(on ? 1 : 0, context.currentTime, 0.01),
      record() {
        pieces = [];
        node.port.postMessage({ record: true });
      },
      async stopRecording() {
        await new Promise((resolve) => {
          stopped = resolve;
          node.port.postMessage({ record: false });
        });
        const recorded = { input: join('input'), output: join('output') };
        pieces = null;
        return recorded;
      },
      stop() {
        stream.getTracks().forEach((track) => track.stop());
        context.close();
      },
    };
  } catch (error) {
    stream.getTracks().forEach((track) => track.stop());
    context.close();
    throw error;
  }
}
