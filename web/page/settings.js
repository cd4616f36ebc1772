// SPDX-License-Identifier: MIT
// The settings that stay: the five values and the bypass, written as a
// link's fragment ("#delay=21&threshold_gain=3&...&bypass=0"). The same text
// is kept in localStorage for the next visit, so one reader checks both: a
// link is input like any other, and one that is not whole and in range is
// refused as a whole, saying which value is wrong.

export class UnusableSettings extends Error {}

export function settingsText(table, values, bypass) {
  const pairs = table.parameters.map((info, index) => [info.symbol, String(values[index])]);
  return new URLSearchParams([...pairs, ['bypass', bypass ? '1' : '0']]).toString();
}

// { values, bypass } from `text`; each parameter it leaves out keeps
// `current`'s value. `minimum` and `maximum` are the module's ranges.
export function readSettings(text, table, minimum, maximum, current) {
  const values = [...current.values];
  let { bypass } = current;
  const symbols = table.parameters.map((info) => info.symbol);
  for (const [name, value] of new URLSearchParams(text)) {
    if (name === 'bypass') {
      if (value !== '0' && value !== '1') throw new UnusableSettings(`bypass is "${value}", where 0 or 1 belongs`);
      bypass = value === '1';
      continue;
    }
    const index = symbols.indexOf(name);
    if (index < 0) throw new UnusableSettings(`"${name}" is no setting of the effect (${symbols.join(', ')}, bypass)`);
    const number = Number(value);
    if (!/^-?\d+$/.test(value) || number < minimum[index] || number > maximum[index]) {
      throw new UnusableSettings(`${name} is "${value}", where a whole number from ${minimum[index]} to ${maximum[index]} belongs`);
    }
    values[index] = number;
  }
  return { values, bypass };
}
