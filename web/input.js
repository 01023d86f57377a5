// What the person types, pastes and clicks, as a terminal's line editing
// takes it: Enter hands over the line, Ctrl-D what is typed so far, End
// session that and the end of the input, a paste all its lines, and Up and
// Down bring back earlier entries. What becomes of a line is session.js's
// to decide.
'use strict';

(() => {
  const view = Module.transcript_view;
  const history = Module.history;
  const page = Module.page;
  const entry_form = document.getElementById('entry');
  const field = document.getElementById('field');
  const end_button = document.getElementById('end');

  // What keeps its own keys and clicks.
  const controls = 'button, a, input, textarea, select, label';

  // Puts text in the field, the caret at caret.
  function set_field(text, caret = text.length) {
    field.value = text;
    field.setSelectionRange(caret, caret);
    view.fit_field();
  }

  // Ctrl-D works wherever the focus is, as End session declares. The key is
  // the one that gives a d, on a layout with Latin letters: on Dvorak, the
  // key where QWERTY has D gives an e, and Ctrl-E is not Ctrl-D. A layout
  // without them, such as Russian or Greek, has it at that key's place.
  // Ctrl with Shift, Alt, AltGr or Meta stays the browser's: on German,
  // French and Greek layouts, Ctrl with AltGr at D gives "ð" or "↓" with
  // neither Alt nor Meta held.
  function is_end_of_input_key(event) {
    if (!event.ctrlKey || event.shiftKey || event.altKey || event.metaKey) return false;
    if (event.getModifierState('AltGraph')) return false;
    if (/^[a-z]$/i.test(event.key)) return event.key.toLowerCase() === 'd';
    return event.code === 'KeyD';
  }

  entry_form.addEventListener('submit', (event) => {
    event.preventDefault();
    const line = field.value;
    history.remember(line);
    set_field('');
    page.enter_line(line);
  });

  field.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
    event.preventDefault();
    const line = history.recall(event.key === 'ArrowUp' ? -1 : 1, field.value);
    if (line !== null) set_field(line);
  });

  document.addEventListener('keydown', (event) => {
    if (is_end_of_input_key(event)) {
      event.preventDefault();
      if (page.hand_over(field.value)) set_field('');
      return;
    }
    // A character typed while nothing that takes keys has the focus goes to
    // the field rather than nowhere.
    const typing = event.key.length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey;
    const focused = document.activeElement;
    if (typing && !(focused && focused.matches(controls))) field.focus();
  });

  end_button.addEventListener('click', () => {
    if (page.end_session(field.value)) set_field('');
  });

  // A click or tap anywhere gives the keys back to the field, but for one
  // that ends a selection, which the person means to copy, and one on a
  // control, which keeps its own.
  document.addEventListener('click', (event) => {
    if (event.target.closest(controls)) return;
    if (!getSelection().isCollapsed && getSelection().toString() !== '') return;
    field.focus({ preventScroll: true });
  });

  // A text field drops the line breaks of a paste; a terminal takes every
  // line, and keeps the last, unfinished one for editing.
  field.addEventListener('paste', (event) => {
    const text = event.clipboardData.getData('text/plain');
    if (!/[\r\n]/.test(text)) return;
    event.preventDefault();
    const after = field.value.slice(field.selectionEnd);
    const lines = (field.value.slice(0, field.selectionStart) + text).split(/\r\n|\r|\n/);
    const last = lines.pop();
    if (!page.enter_lines(lines)) return;
    set_field(last + after, last.length);
    history.remember_all(lines);
  });
})();
