// What a screen reader says. The transcript is not a live region: read from
// there, the echo of each line came again before the answer, and of two
// changes that reached it together one could be dropped. Instead, all the
// program wrote since it last waited for input is said once, as one new
// element of a live region of its own, when it waits again or when the
// dialogue ends.
'use strict';

Module.speech = (() => {
  const announcements = document.getElementById('announcements');
  const field_help = document.getElementById('field-help');
  const help_during_dialogue = field_help.textContent;
  const again_help = document.getElementById('again-help').textContent;

  // What the program wrote and has not been said yet.
  let unannounced = '';
  // A screen reader takes a page in once it has loaded, and says nothing
  // that a live region said before: the first prompt is said a moment after,
  // once it has told of the page and the field.
  let taken_in = false;
  let farewell_timer = null;

  // Keeps what the program wrote, to be said at the next announce().
  function note(text) {
    unannounced += text;
  }

  // Says what was noted since the last time, once the page is taken in.
  function announce() {
    if (unannounced === '' || !taken_in) return;
    // A screen reader says what is added, and not what goes: the elements
    // already said go as the next one comes.
    while (announcements.childElementCount > 1) announcements.firstElementChild.remove();
    const said = document.createElement('div');
    said.textContent = unannounced;
    announcements.append(said);
    unannounced = '';
  }

  // Says the farewell, and calls then once it has had time to be said. A
  // screen reader stops speaking when the focus moves, and can drop what it
  // was about to say: the focus leaves the field only then, at about 12
  // characters a second.
  function after_farewell_said(then) {
    const time = Math.min(600 + 80 * unannounced.length, 10000);
    announce();
    farewell_timer = setTimeout(() => {
      field_help.textContent = again_help;
      then();
    }, time);
  }

  // Forgets what was said and what was to be, for a new session, which may
  // start before the farewell's time is up.
  function reset() {
    clearTimeout(farewell_timer);
    unannounced = '';
    announcements.replaceChildren();
    field_help.textContent = help_during_dialogue;
  }

  addEventListener('load', () => setTimeout(() => {
    taken_in = true;
    announce();
  }, 1500), { once: true });

  return { note, announce, after_farewell_said, reset };
})();
