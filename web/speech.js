// What a screen reader says. The transcript is not a live region: read from
// there, the echo of each line came again before the answer, and of two
// changes that reached it together one could be dropped. Instead, all the
// program wrote since it last waited for input is said once, as one new
// element of a live region of its own, when it waits again or when the
// session ends; when that is long, by its end. The page's own messages are
// said there too. Once said, each leaves the page, where a person reading
// it would meet a copy of the transcript.
'use strict';

Module.speech = (() => {
  const announcements = document.getElementById('announcements');

  // What the program wrote and has not been said yet.
  let unannounced = '';
  // A screen reader takes a page in once it has loaded, and says nothing
  // that a live region said before: the first prompt is said a moment after,
  // once it has told of the page and the field.
  let taken_in = false;
  // A screen reader takes an announcement's text as it comes, and speaks
  // it from there: the element is kept for held_ms, time for a busy
  // machine's screen reader to take it, and less than a person takes to
  // hear it and turn to reading the page.
  const held_ms = 1000;
  let held_timer = null;
  // Orca drops an announcement whose text is that of the one before it,
  // taking it for the same one given twice; a space at the end, which no
  // screen reader says, tells a repeat apart.
  let last_said = '';
  // The last line said, which is the question the program waits on.
  let question = '';

  // Output longer than said_whole characters, as a long paste brings, would
  // take minutes to hear, and a screen reader says an announcement whole:
  // it is said by its end, as a terminal's reader does, its last lines that
  // fit in said_at_end characters (at least the last), after how many lines
  // came before them. The transcript holds them all.
  const said_whole = 500;
  const said_at_end = 250;

  function by_its_end(text) {
    if (text.length <= said_whole) return text;
    // A line ends at a line feed, and the text may end in one.
    let start = text.lastIndexOf('\n', text.length - 2) + 1;
    while (start > 0) {
      const before = text.lastIndexOf('\n', start - 2) + 1;
      if (text.length - before > said_at_end) break;
      start = before;
    }
    let lines = 0;
    for (let end = text.indexOf('\n'); end >= 0 && end < start; end = text.indexOf('\n', end + 1)) ++lines;
    if (lines === 0) return text;
    const earlier = lines === 1 ? '1 earlier line is' : `${lines} earlier lines are`;
    const said = text.slice(start);
    const last = /\n./s.test(said) ? 'The last lines:' : 'The last line:';
    return `${earlier} in the transcript. ${last}\n${said}`;
  }

  function say(text) {
    // A screen reader says what is added, and not what goes: the one
    // before, if still held, stays beside the next one, so that the region
    // is never emptied and filled at once.
    while (announcements.childElementCount > 1) announcements.firstElementChild.remove();
    const said = document.createElement('div');
    said.textContent = text === last_said ? `${text} ` : text;
    last_said = said.textContent;
    announcements.append(said);
    clearTimeout(held_timer);
    held_timer = setTimeout(() => announcements.replaceChildren(), held_ms);
  }

  // Keeps what the program wrote, to be said at the next announce().
  function note(text) {
    unannounced += text;
  }

  // Says what was noted since the last time, once the page is taken in:
  // told, which is what of it is to be said.
  function announce(told = by_its_end(unannounced)) {
    if (told === '' || !taken_in) return;
    say(told);
    question = unannounced.slice(unannounced.lastIndexOf('\n') + 1);
    unannounced = '';
  }

  // Says again the question the program waits on, once all it wrote has
  // been said: for a person back in the field, which is not named by it. A
  // question said as the field's name or description would be said again
  // each time it changed.
  function repeat_question() {
    if (unannounced === '' && taken_in && question !== '') say(question);
  }

  // Says the farewell, and calls then once it has had time to be said, at
  // about 12 characters a second, so that what then follows it is not said
  // over it. Returns what cancels the call.
  function say_farewell(then) {
    // Reckoned once, from what is said: a long paste's output is long.
    const told = by_its_end(unannounced);
    const timer = setTimeout(then, Math.min(600 + 80 * told.length, 10000));
    announce(told);
    return () => clearTimeout(timer);
  }

  // Says a message of the page's own, at once: the page's status shows it,
  // and is not a live region, which a screen reader reading the page would
  // name even while it is empty.
  function tell(text) {
    say(text);
  }

  // Forgets what was said and what was to be, for a new session.
  function reset() {
    clearTimeout(held_timer);
    unannounced = '';
    question = '';
    announcements.replaceChildren();
  }

  addEventListener('load', () => setTimeout(() => {
    taken_in = true;
    announce();
  }, 1500), { once: true });

  return { note, announce, repeat_question, say_farewell, tell, reset };
})();
