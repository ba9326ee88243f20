// The bell's tone. Sound may start only after a key or a tap on the page.
let audio = null;

export function wakeAudio() {
  if (!audio && window.AudioContext) audio = new AudioContext();
  if (audio) audio.resume();
}

export function beep() {
  if (!audio) return;
  const now = audio.currentTime;
  const tone = audio.createOscillator();
  const gain = audio.createGain();
  tone.frequency.value = 880;
  gain.gain.setValueAtTime(0.2, now);
  gain.gain.exponentialRampToValueAtTime(0.001, now + 0.15);
  tone.connect(gain).connect(audio.destination);
  tone.start(now);
  tone.stop(now + 0.15);
}
