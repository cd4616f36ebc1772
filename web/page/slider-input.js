// SPDX-License-Identifier: MIT
// The ways into a slider besides dragging it: keys that step by one (the
// arrows) and by ten (Page Up and Page Down, or Shift with an arrow), a
// field to type the value in, and a vertical swipe that starts on it
// scrolling the page without moving it. Each change goes through the
// slider's own input event, as a drag's does.

const BIG_STEP = 10;
const BIG_KEYS = { PageUp: 1, PageDown: -1 };
const SHIFTED_ARROWS = { ArrowRight: 1, ArrowUp: 1, ArrowLeft: -1, ArrowDown: -1 };

function moveTo(slider, value) {
  const clamped = Math.min(Number(slider.max), Math.max(Number(slider.min), value));
  if (clamped === Number(slider.value)) return;
  slider.value = clamped;
  slider.dispatchEvent(new Event('input', { bubbles: true }));
}

// The field beside `slider` that takes a typed whole number in its range;
// anything else is refused with the range said, and the value stays.
export function typedValue(slider, label) {
  const field = Object.assign(document.createElement('input'), {
    type: 'number', id: `${slider.id}-typed`, min: slider.min, max: slider.max, step: 1, value: slider.value,
    inputMode: 'numeric', className: 'typed',
  });
  field.setAttribute('aria-label', `${label}, typed`);
  const range = `a whole number from ${slider.min} to ${slider.max}`;
  field.addEventListener('change', () => {
    const value = Number(field.value);
    if (field.value.trim() === '' || !Number.isInteger(value) || value < Number(slider.min) || value > Number(slider.max)) {
      field.setCustomValidity(`${label} takes ${range}.`);
      field.reportValidity();
      return;
    }
    field.setCustomValidity('');
    moveTo(slider, value);
  });
  field.addEventListener('input', () => field.setCustomValidity(''));
  slider.addEventListener('input', () => {
    field.value = slider.value;
    field.setCustomValidity('');
  });
  return field;
}

export function stepsOfTen(slider) {
  slider.addEventListener('keydown', (event) => {
    const direction = BIG_KEYS[event.key] ?? (event.shiftKey ? SHIFTED_ARROWS[event.key] : undefined);
    if (!direction) return;
    event.preventDefault();
    moveTo(slider, Number(slider.value) + direction * BIG_STEP);
  });
}

// touch-action: pan-y (style.css) hands a vertical swipe to the page, which
// cancels the slider's pointer; a touch may have moved it before that, so
// the value it had is put back.
export function steadyOnVerticalSwipe(slider) {
  let before = null;
  slider.addEventListener('pointerdown', (event) => {
    before = event.pointerType === 'touch' ? Number(slider.value) : null;
  });
  slider.addEventListener('pointercancel', () => {
    if (before !== null) moveTo(slider, before);
    before = null;
  });
  slider.addEventListener('pointerup', () => (before = null));
}
