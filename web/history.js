// Earlier entries, which Up and Down bring back as a shell's line editing
// does. They outlast a session: Start again keeps them.
'use strict';

Module.history = (() => {
  // The entries, oldest first, of which at most size are kept.
  const size = 1000;
  const kept = [];
  // The entry in the field, as an index into kept: kept.length stands for
  // draft, the line that was being typed before the first step back.
  let recalled = 0;
  let draft = '';

  // Keeps a line entered, but for an empty one and a repeat of the last.
  function remember(line) {
    if (line !== '' && line !== kept[kept.length - 1]) {
      kept.push(line);
      // Trimmed now and then, not at each entry: a paste may bring many.
      if (kept.length > 2 * size) kept.splice(0, kept.length - size);
    }
    recalled = kept.length;
  }

  // Keeps the lines of a paste, of which only the last size can be kept.
  function remember_all(pasted) {
    for (const line of pasted.slice(-size)) remember(line);
  }

  // The entry step entries away from the one in the field, whose text is
  // current, or null past either end.
  function recall(step, current) {
    const to = recalled + step;
    if (to < 0 || to > kept.length) return null;
    if (recalled === kept.length) draft = current;
    recalled = to;
    return to === kept.length ? draft : kept[to];
  }

  return { remember, remember_all, recall };
})();
